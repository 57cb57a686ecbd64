// SPDX-License-Identifier: GPL-3.0-or-later
// Key to screen in a real X server: presses the next characters of an exam text into
// a window with XTest at a typist's pace and times each press to the first drawing
// the X server reports in the window's text area (XDamage on the root window,
// rectangles meeting that area only). Between keys, outside the timed part, it checks that the text
// area of the window really changed (XGetImage before the press and once the
// drawing has settled). It also reads the CPU time of the window's process: per
// measured key, and per second while it waits for the first key.
//
// It prints one row of a Markdown table; x_latency.sh brings up the X server, the
// window manager and the programs, and prints the header. --bare measures a tiny
// Xlib window of this program that draws each key: the limit of this path; --qt-floor
// measures bench_x_latency_floor, the least a Qt 6 Widgets window does for a key: the
// floor of the toolkit. --samples keeps each key's latency, and --percentiles reads
// such files back, so that rows measured in turns can be pooled.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void sleepMs(double ms)
{
    if (ms <= 0) {
        return;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1e3);
    ts.tv_nsec = static_cast<long>((ms - ts.tv_sec * 1e3) * 1e6);
    nanosleep(&ts, nullptr);
}

[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "bench_x_latency: %s\n", message.c_str());
    std::exit(1);
}

// The CPU time of a process in milliseconds: the time on a CPU of each of its threads
// as the scheduler counts it, in nanoseconds (/proc/PID/task/*/schedstat); where the
// kernel has no such counts, utime + stime in clock ticks of 10 ms. -1 when neither
// can be read.
double cpuMs(pid_t pid)
{
    if (pid <= 0) {
        return -1;
    }
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    double onCpuNs = 0;
    bool counted = false;
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long ns = 0;
        if (schedstat >> ns) {
            onCpuNs += static_cast<double>(ns);
            counted = true;
        }
    }
    if (counted) {
        return onCpuNs / 1e6;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return -1;
    }
    // The command name may hold blanks and parentheses: fields count from the last ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return (utime + stime) * 1e3 / sysconf(_SC_CLK_TCK);
}

// ---- the exam text ------------------------------------------------------------------

// Windows-1252 to code points; a line break (CR LF or LF) is one '\n', typed with Enter.
std::u32string decodeText(const std::string &bytes)
{
    static const char32_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::u32string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r') {
            text += U'\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            text += (b >= 0x80 && b < 0xA0) ? high[b - 0x80] : static_cast<char32_t>(b);
        }
    }
    return text;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path);
    }
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// An exam text of `size` bytes made of the sample's lines repeated: as lines with
// CR LF, or joined by blanks into one paragraph. It never ends on a blank or inside
// a line break.
int makeText(const std::string &sample, long size, const std::string &shape, const std::string &out)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(sample));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    if (lines.empty() || (shape != "lines" && shape != "paragraph")) {
        return 2;
    }
    const std::string joint = shape == "lines" ? "\r\n" : " ";
    std::string text;
    for (std::size_t i = 0; static_cast<long>(text.size()) < size; ++i) {
        if (!text.empty()) {
            text += joint;
        }
        text += lines[i % lines.size()];
    }
    text.resize(size);
    while (text.back() == ' ' || text.back() == '\r' || text.back() == '\n') {
        text.pop_back();
    }
    std::ofstream(out, std::ios::binary) << text;
    return 0;
}

// ---- keys -----------------------------------------------------------------------------

struct Stroke
{
    std::vector<KeyCode> modifiers;
    KeyCode key = 0;
};

// Which key, at which level, gives each keysym in the server's key map; accented
// letters that have no key of their own are typed as a dead key and the letter.
class Keyboard
{
public:
    explicit Keyboard(Display *dpy) : dpy_(dpy)
    {
        int minCode = 0;
        int maxCode = 0;
        XDisplayKeycodes(dpy, &minCode, &maxCode);
        for (int level = 3; level >= 0; --level) { // the lowest level wins
            for (int code = maxCode; code >= minCode; --code) {
                const KeySym sym = XkbKeycodeToKeysym(dpy, static_cast<KeyCode>(code), 0, level);
                if (sym != NoSymbol) {
                    where_[sym] = {static_cast<KeyCode>(code), level};
                }
            }
        }
        shift_ = XKeysymToKeycode(dpy, XK_Shift_L);
        altGr_ = XKeysymToKeycode(dpy, XK_ISO_Level3_Shift);
    }

    // The strokes that type `c`, empty when the key map cannot type it.
    std::vector<Stroke> strokes(char32_t c) const
    {
        if (auto one = stroke(keysymOf(c))) {
            return {*one};
        }
        static const std::u32string vowels = U"aeiouAEIOU";
        static const std::pair<KeySym, std::u32string> dead[] = {
            {XK_dead_acute, U"áéíóúÁÉÍÓÚ"},
            {XK_dead_grave, U"àèìòùÀÈÌÒÙ"},
            {XK_dead_diaeresis, U"äëïöüÄËÏÖÜ"},
            {XK_dead_circumflex, U"âêîôûÂÊÎÔÛ"},
        };
        for (const auto &[deadSym, letters] : dead) {
            const auto at = letters.find(c);
            if (at == std::u32string::npos) {
                continue;
            }
            auto deadKey = stroke(deadSym);
            auto base = stroke(keysymOf(vowels[at]));
            if (deadKey && base) {
                return {*deadKey, *base};
            }
        }
        return {};
    }

    void press(const Stroke &s, bool down) const
    {
        if (down) {
            for (KeyCode m : s.modifiers) {
                XTestFakeKeyEvent(dpy_, m, True, CurrentTime);
            }
            XTestFakeKeyEvent(dpy_, s.key, True, CurrentTime);
        } else {
            XTestFakeKeyEvent(dpy_, s.key, False, CurrentTime);
            for (auto m = s.modifiers.rbegin(); m != s.modifiers.rend(); ++m) {
                XTestFakeKeyEvent(dpy_, *m, False, CurrentTime);
            }
        }
    }

private:
    static KeySym keysymOf(char32_t c)
    {
        if (c == U'\n') {
            return XK_Return;
        }
        if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
            return c; // Latin-1 keysyms are the code points
        }
        return 0x01000000 | c;
    }

    std::optional<Stroke> stroke(KeySym sym) const
    {
        const auto found = where_.find(sym);
        if (found == where_.end()) {
            return std::nullopt;
        }
        Stroke s;
        s.key = found->second.first;
        const int level = found->second.second;
        if ((level & 1) && shift_) {
            s.modifiers.push_back(shift_);
        }
        if (level >= 2) {
            if (!altGr_) {
                return std::nullopt;
            }
            s.modifiers.push_back(altGr_);
        }
        return s;
    }

    Display *dpy_;
    std::map<KeySym, std::pair<KeyCode, int>> where_;
    KeyCode shift_ = 0;
    KeyCode altGr_ = 0;
};

// ---- the window -----------------------------------------------------------------------

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool intersects(const XRectangle &r) const
    {
        return r.x < x + w && x < r.x + r.width && r.y < y + h && y < r.y + r.height;
    }
};

std::optional<long> cardinalProperty(Display *dpy, Window w, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    std::optional<long> value;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1) {
        value = *reinterpret_cast<long *>(data);
    }
    if (data) {
        XFree(data);
    }
    return value;
}

// The managed window of process `pid` (the largest if it has several), waiting up to
// `waitMs` for it to be mapped.
Window findWindow(Display *dpy, pid_t pid, double waitMs)
{
    const Atom clients = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    const double deadline = nowMs() + waitMs;
    while (nowMs() < deadline) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        Window best = None;
        long bestArea = 0;
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), clients, 0, 4096, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            data) {
            const auto *list = reinterpret_cast<Window *>(data);
            for (unsigned long i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (cardinalProperty(dpy, list[i], wmPid) == pid &&
                    XGetWindowAttributes(dpy, list[i], &a) && a.map_state == IsViewable &&
                    static_cast<long>(a.width) * a.height > bestArea) {
                    best = list[i];
                    bestArea = static_cast<long>(a.width) * a.height;
                }
            }
            XFree(data);
        }
        if (best != None) {
            return best;
        }
        sleepMs(100);
    }
    return None;
}

void activate(Display *dpy, Window w)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // a pager's request: always honoured
    XSendEvent(dpy, DefaultRootWindow(dpy), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(dpy, w);
    XSync(dpy, False);
}

// ---- measuring ------------------------------------------------------------------------

struct Options
{
    Window window = None;
    pid_t pid = 0;
    std::string textFile;
    std::string label = "?";
    std::string samplesFile; // each timed key's latency is appended here, one a line
    long from = 0;
    long fast = 0;
    int keys = 300;
    bool wrong = false;
    double idleS = 5;
    double minGapMs = 60;
    double maxGapMs = 120;
    double area[4] = {0, 0, 1, 1};  // left, top, right, bottom as fractions of the window
    double refusedAt[2] = {-1, -1}; // where a refused key shows, as fractions
};

class Meter
{
public:
    Meter(Display *dpy, Window window, const Options &o)
        : dpy_(dpy), window_(window), keyboard_(dpy)
    {
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
            fail("the X server has no XTEST");
        }
        if (!XDamageQueryExtension(dpy, &damageEvent_, &error) ||
            !XFixesQueryExtension(dpy, &event, &error)) {
            fail("the X server has no DAMAGE or XFIXES");
        }
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, window, &a);
        Window child = None;
        int rx = 0;
        int ry = 0;
        XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &rx, &ry, &child);
        onScreen_ = {rx, ry, a.width, a.height};
        area_ = {static_cast<int>(a.width * o.area[0]), static_cast<int>(a.height * o.area[1]),
                 static_cast<int>(a.width * (o.area[2] - o.area[0])),
                 static_cast<int>(a.height * (o.area[3] - o.area[1]))};
        areaOnScreen_ = {rx + area_.x, ry + area_.y, area_.w, area_.h};
        if (o.refusedAt[0] >= 0) {
            refusedAt_ = {static_cast<int>(a.width * o.refusedAt[0]),
                          static_cast<int>(a.height * o.refusedAt[1]), 1, 1};
        }
        // On the root window: whatever the program draws into, its top-level window,
        // a child or a frame, shows up here; only rectangles inside it count.
        damage_ = XDamageCreate(dpy, DefaultRootWindow(dpy), XDamageReportRawRectangles);
        XSync(dpy, False);
    }

    const Keyboard &keyboard() const { return keyboard_; }

    // Waits for the first damage inside the window (inside the text area when
    // `inArea` is given), up to `timeoutMs`; returns the time it arrived or -1.
    double firstDamage(double timeoutMs, bool inArea = false)
    {
        const double deadline = nowMs() + timeoutMs;
        while (true) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type != damageEvent_ + XDamageNotify) {
                    continue;
                }
                const auto *d = reinterpret_cast<XDamageNotifyEvent *>(&e);
                const XRectangle &r = d->area;
                if ((inArea ? areaOnScreen_ : onScreen_).intersects(r)) {
                    return nowMs();
                }
            }
            const double left = deadline - nowMs();
            if (left <= 0) {
                return -1;
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left) + 1);
        }
    }

    // Drains damage until none has come for `quietMs` (at most `maxMs`).
    void settle(double quietMs, double maxMs)
    {
        const double end = nowMs() + maxMs;
        while (nowMs() < end) {
            if (firstDamage(std::min(quietMs, end - nowMs())) < 0) {
                return;
            }
        }
    }

    std::string areaPixels()
    {
        XImage *image = XGetImage(dpy_, window_, area_.x, area_.y, static_cast<unsigned>(area_.w),
                                  static_cast<unsigned>(area_.h), AllPlanes, ZPixmap);
        if (!image) {
            return {};
        }
        std::string pixels(image->data, static_cast<std::size_t>(image->bytes_per_line) *
                                            static_cast<std::size_t>(image->height));
        XDestroyImage(image);
        return pixels;
    }

    // True when the program shows that it refused the last key: the pixel at the
    // fractions `refusedAt` of the window has the colour of a refused key (tecleaduras
    // turns its reference view pink). Never true when no pixel was given.
    bool refused()
    {
        if (refusedAt_.x < 0) {
            return false;
        }
        XImage *image =
            XGetImage(dpy_, window_, refusedAt_.x, refusedAt_.y, 1, 1, AllPlanes, ZPixmap);
        if (!image) {
            return false;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        auto near = [](unsigned long value, int want) {
            return std::abs(static_cast<int>(value & 0xFF) - want) <= 8;
        };
        return near(pixel >> 16, 255) && near(pixel >> 8, 192) && near(pixel, 192);
    }

    // Types `chars` as fast as the window takes them, without timing: each key as soon
    // as the window has drawn the one before. (Keys sent in bursts, without waiting,
    // come out refused now and then, and the program draws them half a second late.)
    // A key the program refused is typed again, after a pause. Returns the number of
    // keys typed again; before it returns the window has drawn everything and the
    // process is idle.
    int typeFast(const std::vector<std::vector<Stroke>> &chars, pid_t pid)
    {
        int again = 0;
        for (const auto &strokes : chars) {
            for (int attempt = 0;; ++attempt) {
                for (const Stroke &s : strokes) {
                    keyboard_.press(s, true);
                    keyboard_.press(s, false);
                    XSync(dpy_, False);
                    if (&s != &strokes.back()) {
                        settle(15, 200); // a dead key draws nothing
                    }
                }
                firstDamage(1000, true);
                settle(1, 100);
                if (!refused()) {
                    break;
                }
                if (attempt == 5) {
                    fail("the program refuses a key of the text; it is not typed as expected");
                }
                ++again;
                sleepMs(50);
            }
        }
        // Settled: less than a millisecond of CPU in 300 ms (a caret's blink or a
        // clock's tick may still come).
        for (double before = -1e9, after = cpuMs(pid); after - before >= 1;) {
            before = after;
            settle(300, 60000);
            after = cpuMs(pid);
        }
        return again;
    }

    struct Key
    {
        double latencyMs = -1; // -1: no damage in the text area within the time-out
        bool pixelsChanged = false;
        bool refused = false;
    };

    // Presses the strokes of one character; the last stroke is timed.
    Key measure(const std::vector<Stroke> &strokes, bool checkPixels)
    {
        for (std::size_t i = 0; i + 1 < strokes.size(); ++i) { // a dead key first
            keyboard_.press(strokes[i], true);
            keyboard_.press(strokes[i], false);
            XSync(dpy_, False);
            settle(15, 200);
        }
        const std::string before = checkPixels ? areaPixels() : std::string();
        Key k;
        const Stroke &last = strokes.back();
        for (KeyCode m : last.modifiers) {
            XTestFakeKeyEvent(dpy_, m, True, CurrentTime);
        }
        XSync(dpy_, False);
        settle(5, 50); // a modifier may redraw (Qt underlines shortcuts on Alt, not here)
        const double t0 = nowMs();
        XTestFakeKeyEvent(dpy_, last.key, True, CurrentTime);
        XFlush(dpy_);
        // The first drawing in the text area: a clock or a label elsewhere in the
        // window that happens to redraw just then does not count.
        const double t1 = firstDamage(1000, true);
        if (t1 >= 0) {
            k.latencyMs = t1 - t0;
        }
        settle(25, 1000);
        XTestFakeKeyEvent(dpy_, last.key, False, CurrentTime);
        for (auto m = last.modifiers.rbegin(); m != last.modifiers.rend(); ++m) {
            XTestFakeKeyEvent(dpy_, *m, False, CurrentTime);
        }
        XSync(dpy_, False);
        settle(10, 200);
        k.pixelsChanged = checkPixels && areaPixels() != before;
        k.refused = refused();
        return k;
    }

private:
    Display *dpy_;
    Window window_;
    Keyboard keyboard_;
    int damageEvent_ = 0;
    Damage damage_ = 0;
    Rect onScreen_;
    Rect area_;
    Rect areaOnScreen_;
    Rect refusedAt_{-1, -1, 0, 0};
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return -1;
    }
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.999);
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

int run(Display *dpy, const Options &o)
{
    Window window = o.window;
    if (window == None) {
        window = findWindow(dpy, o.pid, 30000);
    }
    if (window == None) {
        fail("no window of process " + std::to_string(o.pid));
    }
    activate(dpy, window);
    Meter meter(dpy, window, o);

    std::u32string text = o.textFile.empty() ? std::u32string() : decodeText(readFile(o.textFile));
    const long needed = o.from + o.fast + o.keys;
    if (o.textFile.empty()) { // no text: letters and blanks, as prose
        for (long i = 0; i < needed; ++i) {
            text += (i % 6 == 5) ? U' ' : static_cast<char32_t>(U'a' + i * 7 % 26);
        }
    }
    if (static_cast<long>(text.size()) < needed) {
        fail("the text has " + std::to_string(text.size()) + " characters, " +
             std::to_string(needed) + " are needed");
    }
    auto strokesOf = [&](char32_t c) {
        auto s = meter.keyboard().strokes(c);
        if (s.empty()) {
            fail("the key map has no key for U+" + std::to_string(static_cast<unsigned>(c)));
        }
        return s;
    };

    // Idle: the program waits for the first key of the test.
    meter.settle(300, 5000);
    const double idleCpu0 = cpuMs(o.pid);
    const double idle0 = nowMs();
    sleepMs(o.idleS * 1e3);
    const double idleCpu = (cpuMs(o.pid) - idleCpu0) / ((nowMs() - idle0) / 1e3);

    std::vector<std::vector<Stroke>> fast;
    for (long i = o.from; i < o.from + o.fast; ++i) {
        fast.push_back(strokesOf(text[i]));
    }
    const double fast0 = nowMs();
    const int typedAgain = meter.typeFast(fast, o.pid);
    const double fastS = (nowMs() - fast0) / 1e3;

    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> gap(o.minGapMs, o.maxGapMs);
    std::vector<double> latencies;
    int noDamage = 0;
    int unchanged = 0;
    int refusedKeys = 0; // correct keys that the program refused
    const double cpu0 = cpuMs(o.pid);
    double next = nowMs();
    for (long i = o.from + o.fast; i < o.from + o.fast + o.keys; ++i) {
        char32_t c = text[i];
        if (o.wrong) { // a wrong key, then the right one untimed
            const char32_t wrongKey = text[i] == U'x' ? U'z' : U'x';
            sleepMs(next - nowMs());
            next = nowMs() + gap(random);
            const Meter::Key k = meter.measure(strokesOf(wrongKey), true);
            latencies.push_back(k.latencyMs);
            noDamage += k.latencyMs < 0;
            unchanged += !k.pixelsChanged;
            sleepMs(next - nowMs());
            next = nowMs() + gap(random);
            refusedKeys += meter.measure(strokesOf(c), false).refused;
            continue;
        }
        sleepMs(next - nowMs());
        next = nowMs() + gap(random);
        const Meter::Key k = meter.measure(strokesOf(c), true);
        latencies.push_back(k.latencyMs);
        noDamage += k.latencyMs < 0;
        unchanged += !k.pixelsChanged;
        refusedKeys += k.refused;
    }
    const double cpuPerKey = (cpuMs(o.pid) - cpu0) / (o.wrong ? 2.0 * o.keys : o.keys);

    std::vector<double> seen;
    for (double l : latencies) {
        if (l >= 0) {
            seen.push_back(l);
        }
    }
    if (!o.samplesFile.empty()) {
        std::ofstream out(o.samplesFile, std::ios::app);
        for (double l : seen) {
            out << l << '\n';
        }
        if (!out) {
            fail("cannot write " + o.samplesFile);
        }
    }
    std::printf("| %s | %.2f | %.2f | %.2f | %.3f | %.1f | %d | %d | %d | %d |", o.label.c_str(),
                percentile(seen, 50), percentile(seen, 95), percentile(seen, 99), cpuPerKey,
                idleCpu, o.keys, noDamage, unchanged, refusedKeys);
    std::printf("\n");
    std::fflush(stdout);
    if (o.fast > 0) { // beside the table, not in it
        std::fprintf(stderr, "(%s: %ld keys typed first in %.1f s, %d typed again)\n",
                     o.label.c_str(), o.fast, fastS, typedAgain);
    }
    return 0;
}

// ---- the bare window ------------------------------------------------------------------

// A plain Xlib window that draws each key's character with the core font as it comes,
// and a caret after it: no toolkit, no layout, three small drawing requests per key.
int bareWindow()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fail("cannot open the display");
    }
    const int screen = DefaultScreen(dpy);
    const int width = 900;
    const int height = 600;
    Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, width, height, 0,
                                   BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    const long pid = getpid();
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
    XStoreName(dpy, w, "bench_x_latency bare");
    XSelectInput(dpy, w, KeyPressMask | ExposureMask);
    XMapWindow(dpy, w);
    GC gc = XCreateGC(dpy, w, 0, nullptr);
    XSetForeground(dpy, gc, BlackPixel(dpy, screen));
    XFontStruct *font = XLoadQueryFont(dpy, "fixed");
    if (font) {
        XSetFont(dpy, gc, font->fid);
    }
    const int cw = font ? font->max_bounds.width : 6;
    const int lh = font ? font->ascent + font->descent : 13;
    int x = 4;
    int y = lh;
    while (true) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != KeyPress) {
            continue;
        }
        char buffer[8];
        KeySym sym = NoSymbol;
        const int n = XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
        if (n <= 0) {
            continue;
        }
        XClearArea(dpy, w, x, y - lh + 2, 2, lh, False); // the caret goes
        if (buffer[0] == '\r' || x + cw > width - 4) {
            x = 4;
            y = y + lh > height ? lh : y + lh;
            XClearArea(dpy, w, 0, y - lh + 2, width, lh, False);
        }
        if (buffer[0] != '\r') {
            XDrawString(dpy, w, gc, x, y, buffer, 1);
            x += cw;
        }
        XFillRectangle(dpy, w, gc, x, y - lh + 2, 2, lh); // and comes back after the key
        XFlush(dpy);
    }
}

// The 50th, 95th and 99th percentiles and the count of the latencies kept in the
// files (--samples): the rows of several turns pooled.
int printPercentiles(const std::vector<std::string> &files)
{
    std::vector<double> all;
    for (const std::string &file : files) {
        std::istringstream in(readFile(file));
        for (double l = 0; in >> l;) {
            all.push_back(l);
        }
    }
    std::printf("%.2f %.2f %.2f %zu\n", percentile(all, 50), percentile(all, 95),
                percentile(all, 99), all.size());
    return all.empty() ? 1 : 0;
}

// Runs the meter on a window of a child process: this program's own bare window, or
// the Qt floor beside it.
int runOnChild(Display *dpy, Options o, const char *path, const char *argument)
{
    const pid_t child = fork();
    if (child < 0) {
        fail("cannot fork");
    }
    if (child == 0) {
        execl(path, path, argument, static_cast<char *>(nullptr));
        _exit(127);
    }
    o.pid = child;
    const int status = run(dpy, o);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return status;
}

void usage()
{
    std::fputs("usage: bench_x_latency [--window ID | --pid PID] [--text FILE] [options]\n"
               "       bench_x_latency --bare | --qt-floor [options]\n"
               "       bench_x_latency --make-text SAMPLE BYTES lines|paragraph OUT\n"
               "       bench_x_latency --percentiles FILE...\n"
               "  --text FILE       exam text (Windows-1252); its next characters are typed\n"
               "  --from N          characters of the text already typed (default 0)\n"
               "  --fast N          type N characters at full speed first, not measured\n"
               "  --keys N          measured keys (default 300)\n"
               "  --wrong           measure wrong keys, each followed by the right one\n"
               "  --area L,T,R,B    text area as fractions of the window (default 0,0,1,1)\n"
               "  --refused-at X,Y  a point of the window that turns pink on a refused key\n"
               "  --gap MIN,MAX     milliseconds between keys (default 60,120)\n"
               "  --idle S          seconds of idle CPU before the first key (default 5)\n"
               "  --label TEXT      first cells of the printed row\n"
               "  --samples FILE    append each timed key's latency (ms) to FILE\n",
               stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    Options o;
    bool bare = false;
    bool qtFloor = false;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                usage();
                std::exit(2);
            }
            return args[++i];
        };
        if (a == "--make-text" && args.size() == i + 5) {
            return makeText(args[i + 1], std::stol(args[i + 2]), args[i + 3], args[i + 4]);
        } else if (a == "--percentiles" && args.size() > i + 1) {
            return printPercentiles({args.begin() + static_cast<long>(i) + 1, args.end()});
        } else if (a == "--bare-window") {
            return bareWindow();
        } else if (a == "--bare") {
            bare = true;
        } else if (a == "--qt-floor") {
            qtFloor = true;
        } else if (a == "--window") {
            o.window = std::stoul(value(), nullptr, 0);
        } else if (a == "--pid") {
            o.pid = std::stoi(value());
        } else if (a == "--text") {
            o.textFile = value();
        } else if (a == "--from") {
            o.from = std::stol(value());
        } else if (a == "--fast") {
            o.fast = std::stol(value());
        } else if (a == "--keys") {
            o.keys = std::stoi(value());
        } else if (a == "--wrong") {
            o.wrong = true;
        } else if (a == "--idle") {
            o.idleS = std::stod(value());
        } else if (a == "--label") {
            o.label = value();
        } else if (a == "--samples") {
            o.samplesFile = value();
        } else if (a == "--area" || a == "--gap" || a == "--refused-at") {
            std::istringstream in(value());
            std::vector<double> n;
            for (std::string part; std::getline(in, part, ',');) {
                n.push_back(std::stod(part));
            }
            if (a == "--area" && n.size() == 4) {
                std::copy(n.begin(), n.end(), o.area);
            } else if (a == "--refused-at" && n.size() == 2) {
                std::copy(n.begin(), n.end(), o.refusedAt);
            } else if (a == "--gap" && n.size() == 2) {
                o.minGapMs = n[0];
                o.maxGapMs = n[1];
            } else {
                usage();
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fail("cannot open the display");
    }
    if (bare) {
        return runOnChild(dpy, o, "/proc/self/exe", "--bare-window");
    }
    if (qtFloor) { // built beside this program
        std::string self(4096, '\0');
        const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
        if (n <= 0) {
            fail("cannot find this program's folder");
        }
        self.resize(static_cast<std::size_t>(n));
        const std::string floor = self.substr(0, self.rfind('/') + 1) + "bench_x_latency_floor";
        return runOnChild(dpy, o, floor.c_str(), nullptr);
    }
    if (o.window == None && o.pid == 0) {
        usage();
        return 2;
    }
    if (o.pid == 0) {
        o.pid = static_cast<pid_t>(
            cardinalProperty(dpy, o.window, XInternAtom(dpy, "_NET_WM_PID", False)).value_or(0));
    }
    return run(dpy, o);
}
