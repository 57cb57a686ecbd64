// SPDX-License-Identifier: GPL-3.0-or-later
// What a keystroke of the typing test costs, measured on the real main window with
// the message boxes, the beep and the printer silenced. For exam texts of 1K, 8K and
// 32K characters, each as one paragraph and as lines of about 70 characters, it types
// the text through key events sent to the typing box and times the last ~450 correct
// keys and the wrong keys mixed in: thread CPU and wall time from the key event to
// both views updated, without and with the paint the key asks for (what the window
// paints before the next event: the regions the key left dirty). It also counts the
// instructions per key under callgrind, times the start-up to the first frame and
// reads the peak memory beside a one-label Qt program, times the end of the test and
// replays a whole 32K text at one key per millisecond from another thread.
// Run it with QT_QPA_PLATFORM=offscreen where there is no display; --help lists the parts.
#include "first_frame.h"

#include "core/ansi_codec.h"
#include "platform/qt_seam.h"
#include "widgets/main_window.h"
#include "widgets/reference_view.h"
#include "widgets/training_editor.h"
#include "widgets/typing_box.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QPaintEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWindow>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// The program's seam with nothing modal and no sound: message boxes are answered
// with their default button and remembered.
class SilentSeam : public QtSeam
{
public:
    MessageAnswer showMessage(const MessageBoxRequest &request) override
    {
        messages.append(request.text);
        return request.defaultButton;
    }
    Outcome printText(const QString &) override { return Outcome::success(); }
    void beep() override {}

    QStringList messages;
};

enum class Shape
{
    Paragraph,
    Lines
};

const char *shapeName(Shape shape)
{
    return shape == Shape::Paragraph ? "paragraph" : "70-char lines";
}

// Spanish prose as exam texts are: accents, capitals, digits, punctuation. Lengths
// count a line break as CR LF, as the program does.
QString sampleText(int length, Shape shape)
{
    const QStringList sentences = {
        QStringLiteral("La Administración Pública sirve con objetividad los intereses generales "
                       "y actúa de acuerdo con los principios de eficacia y jerarquía."),
        QStringLiteral("¿Cuántos expedientes se tramitaron en 2024? Según el informe, 1.375 "
                       "solicitudes fueron resueltas en plazo."),
        QStringLiteral("El señor Núñez, jefe del Área de Gestión, firmó la resolución; la "
                       "notificación se envió el día 14 de octubre."),
        QStringLiteral("¡Atención! Los aspirantes deberán presentar el D.N.I. original "
                       "(no se admiten copias) antes de las 9:30 horas."),
        QStringLiteral("Corresponde al Ministerio la coordinación de las políticas de "
                       "información y atención al ciudadano, según el artículo 103."),
    };
    QString text;
    text.reserve(length + 200);
    int lineLength = 0;
    for (int s = 0; text.size() < length; ++s) {
        const QStringList words = sentences.at(s % sentences.size()).split(u' ');
        for (const QString &word : words) {
            if (!text.isEmpty()) {
                if (shape == Shape::Lines && lineLength + 1 + word.size() > 70) {
                    text += QStringLiteral("\r\n");
                    lineLength = 0;
                } else {
                    text += u' ';
                    ++lineLength;
                }
            }
            text += word;
            lineLength += word.size();
        }
    }
    text.truncate(length);
    // Never end in the middle of a line break or on a blank.
    if (text.endsWith(u'\r') || text.endsWith(u' ')) {
        text[text.size() - 1] = u'.';
    }
    return text;
}

// The key event a keyboard sends for character `c` of the text; '\r' is Enter.
std::unique_ptr<QKeyEvent> keyEvent(QChar c)
{
    if (c == u'\r') {
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier,
                                           QStringLiteral("\r"));
    }
    if (c == u'\b') {
        return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier,
                                           QStringLiteral("\b"));
    }
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (c == u' ') {
        key = Qt::Key_Space;
    } else if (c.isLetterOrNumber() && c.unicode() < 256) {
        key = c.toUpper().unicode();
        if (c.isUpper()) {
            modifiers = Qt::ShiftModifier;
        }
    }
    return std::make_unique<QKeyEvent>(QEvent::KeyPress, key, modifiers, QString(c));
}

// A wrong key for the position whose expected character is `expected`: a letter,
// Enter or Backspace in turn.
QChar wrongKey(QChar expected, int turn)
{
    switch (turn % 3) {
    case 0:
        return expected == u'q' ? u'w' : u'q';
    case 1:
        return expected == u'\r' ? u'x' : u'\r';
    default:
        return u'\b';
    }
}

void waitExposed(QWidget *w)
{
    QElapsedTimer t;
    t.start();
    while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
}

// A program folder with its settings file: training mode, 99 minutes, results in
// the folder itself.
void writeProgramFolder(const QString &dir, const QString &examText = {})
{
    QFile ini(QDir(dir).filePath(QStringLiteral("Tecleaduras.ini")));
    if (!ini.open(QIODevice::WriteOnly)) {
        qFatal("cannot write %s", qPrintable(ini.fileName()));
    }
    const QString lines = QStringLiteral("[Settings]\r\n"
                                         "entrenamiento=true\r\n"
                                         "tiempo=99\r\n"
                                         "tecleaduras_minimo=100\r\n"
                                         "tecleaduras_aprobado=250\r\n"
                                         "tecleaduras_maximo=400\r\n"
                                         "porcentaje_exactitud_aprobado=92\r\n"
                                         "puntuacion_minimo=4.99\r\n"
                                         "puntuacion_aprobado=5\r\n"
                                         "puntuacion_maximo=10\r\n"
                                         "texto_examen=TEXTOEXAMEN.TXT\r\n"
                                         "directorio_resultados=%1\r\n"
                                         "fichero_resultados=EXAMEN-\r\n"
                                         "nombreexamen=PRUEBA DE VELOCIDAD\r\n"
                                         "fuente_tipo=Courier New\r\n"
                                         "fuente_tam=14,25\r\n"
                                         "fuente_negrita=false\r\n")
                              .arg(QDir(dir).filePath(QStringLiteral("resultados")));
    ini.write(ansi_codec::encode(lines));
    if (!examText.isEmpty()) {
        QFile text(QDir(dir).filePath(QStringLiteral("TEXTOEXAMEN.TXT")));
        if (text.open(QIODevice::WriteOnly)) {
            text.write(ansi_codec::encode(examText));
        }
    }
}

// One main window in its own program folder, shown, with `text` in the reference
// view and the test started.
struct Session
{
    QTemporaryDir dir;
    SilentSeam seam;
    std::unique_ptr<MainWindow> window;
    TypingBox *box = nullptr;
    ReferenceView *view = nullptr;

    explicit Session(const QString &text)
    {
        writeProgramFolder(dir.path());
        window = std::make_unique<MainWindow>(seam, WindowSettings::read(seam, dir.path()));
        window->show();
        window->activateWindow();
        waitExposed(window.get());
        box = window->findChild<TypingBox *>(QStringLiteral("typingBox"));
        view = window->findChild<ReferenceView *>(QStringLiteral("referenceView"));
        window->editor().showText(text);
        QApplication::processEvents();
    }

    void start()
    {
        window->startTest();
        QApplication::processEvents();
        if (!box->isEnabled()) {
            qFatal("the test did not start: %s", qPrintable(seam.messages.join(u'|')));
        }
    }

    void send(QChar c)
    {
        const auto event = keyEvent(c);
        QApplication::sendEvent(box, event.get());
    }

    // What the event loop does once a key is handled: the posted layout requests,
    // then the window's update request, which paints every region the key left dirty
    // and nothing else.
    void paintPending() { QCoreApplication::sendPostedEvents(); }
};

// Adds up the area the paint events of the two views cover.
class PaintedArea : public QObject
{
public:
    explicit PaintedArea(Session &s) : m_views{s.view->viewport(), s.box->viewport()}
    {
        for (QWidget *v : m_views) {
            v->installEventFilter(this);
        }
    }
    ~PaintedArea() override
    {
        for (QWidget *v : m_views) {
            v->removeEventFilter(this);
        }
    }
    // The area painted since the last call, as a percentage of both views.
    double take()
    {
        const double total = double(m_views[0]->width()) * m_views[0]->height() +
                             double(m_views[1]->width()) * m_views[1]->height();
        const double share = total > 0 ? 100.0 * m_area / total : 0;
        m_area = 0;
        return share;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region()) {
                m_area += double(r.width()) * r.height();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_views[2];
    double m_area = 0;
};

// Types text[from, to) without timing it, letting the event loop run as it would.
void typeUntimed(Session &s, const QString &text, int from, int to, int eventsEvery)
{
    int n = 0;
    for (int i = from; i < to; ++i) {
        if (text.at(i) == u'\n') {
            continue;
        }
        s.send(text.at(i));
        if (++n % eventsEvery == 0) {
            QApplication::processEvents();
        }
    }
    QApplication::processEvents();
}

// Where the measured keys begin: about `keys` correct keys before the end, never
// in the middle of a line break.
int measuredFrom(const QString &text, int keys)
{
    int from = std::max(0, int(text.size()) - keys);
    if (from > 0 && text.at(from) == u'\n') {
        --from;
    }
    return from;
}

struct Samples
{
    std::vector<double> cpuBare, wallBare, cpuPainted, wallPainted; // ms
    std::vector<double> cpuPaintedWrong;                            // ms, the wrong keys alone
    // ms, correct keys after a correct key: the view's colour stays, only lines change
    std::vector<double> cpuPaintedSteady;
    std::vector<double> paintedShare; // % of both views painted, per key
    int keys = 0;
    int wrong = 0;
    int enters = 0;
    double lastKeyCpu = 0;
    double lastKeyWall = 0;
};

enum class Callgrind
{
    Off,
    Bare,
    Painted
};

constexpr int kMeasuredKeys = 450;
constexpr int kWrongEvery = 8;

// The measured loop: every key of text[from, end - 1) with a wrong key before every
// eighth, then the last key (the end of the test) on its own. Under callgrind only
// the key processing (and the repaint, when asked) is collected.
Q_NEVER_INLINE void measureKeys(Session &s, const QString &text, int from, Samples &m,
                                Callgrind callgrind)
{
    if (callgrind != Callgrind::Off) {
        CALLGRIND_START_INSTRUMENTATION;
    }
    PaintedArea painted(s);
    bool afterWrong = false;
    const auto timedKey = [&](QChar c, bool record, bool wrong) {
        if (callgrind != Callgrind::Off) {
            CALLGRIND_TOGGLE_COLLECT;
        }
        const qint64 c0 = bench::threadCpuNs();
        const qint64 w0 = bench::monotonicNs();
        s.send(c);
        const qint64 c1 = bench::threadCpuNs();
        const qint64 w1 = bench::monotonicNs();
        if (callgrind == Callgrind::Bare) {
            CALLGRIND_TOGGLE_COLLECT;
        }
        painted.take();
        s.paintPending();
        const qint64 c2 = bench::threadCpuNs();
        const qint64 w2 = bench::monotonicNs();
        if (callgrind == Callgrind::Painted) {
            CALLGRIND_TOGGLE_COLLECT;
        }
        if (record) {
            m.cpuBare.push_back(double(c1 - c0) / 1e6);
            m.wallBare.push_back(double(w1 - w0) / 1e6);
            m.cpuPainted.push_back(double(c2 - c0) / 1e6);
            m.wallPainted.push_back(double(w2 - w0) / 1e6);
            m.paintedShare.push_back(painted.take());
            if (wrong) {
                m.cpuPaintedWrong.push_back(double(c2 - c0) / 1e6);
            } else if (!afterWrong) {
                m.cpuPaintedSteady.push_back(double(c2 - c0) / 1e6);
            }
        }
        afterWrong = wrong;
        // Between keys the event loop runs, as it does between real key presses.
        QApplication::processEvents();
    };

    const int last = int(text.size()) - 1;
    int correct = 0;
    for (int i = from; i < last; ++i) {
        const QChar c = text.at(i);
        if (c == u'\n') {
            continue;
        }
        if (++correct % kWrongEvery == 0) {
            timedKey(wrongKey(c, m.wrong), true, true);
            ++m.wrong;
            ++m.keys;
        }
        timedKey(c, true, false);
        ++m.keys;
        m.enters += c == u'\r' ? 1 : 0;
    }
    if (callgrind != Callgrind::Off) {
        CALLGRIND_STOP_INSTRUMENTATION;
        return;
    }
    const qint64 c0 = bench::threadCpuNs();
    const qint64 w0 = bench::monotonicNs();
    s.send(text.at(last));
    m.lastKeyCpu = double(bench::threadCpuNs() - c0) / 1e6;
    m.lastKeyWall = double(bench::monotonicNs() - w0) / 1e6;
    if (s.box->isEnabled() || s.window->typedText() != text) {
        qFatal("the last key did not end the test with the whole text typed");
    }
}

Samples runKeys(int length, Shape shape, Callgrind callgrind = Callgrind::Off)
{
    const QString text = sampleText(length, shape);
    Session s(text);
    s.start();
    const int from = measuredFrom(text, kMeasuredKeys);
    typeUntimed(s, text, 0, from, 16);
    Samples m;
    measureKeys(s, text, from, m, callgrind);
    return m;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const auto rank = size_t(std::ceil(p / 100.0 * double(v.size())));
    return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

double median(const std::vector<double> &v)
{
    return percentile(v, 50);
}

QString ms(double value, int decimals = 3)
{
    return QString::number(value, 'f', decimals);
}

QString size(int length)
{
    return QStringLiteral("%1K").arg((length + 512) / 1024);
}

const int kLengths[] = {1024, 8192, 32767};

void partKeys()
{
    out() << "\n### Per key, from the key event to both views updated (ms)\n\n"
          << "| text | shape | keys (wrong, Enter) | CPU median | CPU p99 | wall median | wall "
             "p99 | +repaint CPU median | +repaint CPU p99 | +repaint wall median | +repaint "
             "wall p99 | +repaint CPU p99, wrong keys | +repaint CPU median / p99, correct key "
             "after a correct key | views painted, median % | last key: end "
             "of test, wall |\n"
          << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    out().flush();
    for (const int length : kLengths) {
        for (const Shape shape : {Shape::Paragraph, Shape::Lines}) {
            const Samples m = runKeys(length, shape);
            out() << "| " << size(length) << " | " << shapeName(shape) << " | " << m.keys << " ("
                  << m.wrong << ", " << m.enters << ") | " << ms(median(m.cpuBare)) << " | "
                  << ms(percentile(m.cpuBare, 99)) << " | " << ms(median(m.wallBare)) << " | "
                  << ms(percentile(m.wallBare, 99)) << " | " << ms(median(m.cpuPainted)) << " | "
                  << ms(percentile(m.cpuPainted, 99)) << " | " << ms(median(m.wallPainted)) << " | "
                  << ms(percentile(m.wallPainted, 99)) << " | "
                  << ms(percentile(m.cpuPaintedWrong, 99)) << " | "
                  << ms(median(m.cpuPaintedSteady)) << " / "
                  << ms(percentile(m.cpuPaintedSteady, 99)) << " | "
                  << ms(median(m.paintedShare), 1) << " | " << ms(m.lastKeyWall, 1) << " |\n";
            out().flush();
        }
    }
}

QString self()
{
    return QCoreApplication::applicationFilePath();
}

// Runs a child process and returns its standard output; fails on a bad exit.
QString runChild(const QString &program, const QStringList &args, int timeoutMs = 1'800'000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("BENCH_T0_NS"), QString::number(bench::monotonicNs()));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        qFatal("%s failed", qPrintable(program));
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

double valueOf(const QString &output, const QString &key)
{
    const QRegularExpression re(QRegularExpression::escape(key) + QStringLiteral(" ([0-9.]+)"));
    return re.match(output).captured(1).toDouble();
}

void partCallgrind()
{
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    out() << "\n### Instructions per key under callgrind (key processing only, no repaint; "
             "with the repaint of both views)\n\n";
    if (valgrind.isEmpty()) {
        out() << "valgrind not found: skipped.\n";
        return;
    }
    out() << "| shape | mode | 1K | 32K | 32K / 1K |\n|---|---|---|---|---|\n";
    out().flush();
    QTemporaryDir tmp;
    // The child writes how many keys it measured here.
    qputenv("BENCH_KEYS_FILE", tmp.filePath(QStringLiteral("keys.txt")).toLocal8Bit());
    for (const Shape shape : {Shape::Paragraph, Shape::Lines}) {
        for (const bool painted : {false, true}) {
            double perKey[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                const int length = i == 0 ? 1024 : 32767;
                const QString log = tmp.filePath(QStringLiteral("cg.log"));
                runChild(valgrind,
                         {QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                          QStringLiteral("--collect-atstart=no"),
                          QStringLiteral("--callgrind-out-file=") +
                              tmp.filePath(QStringLiteral("cg.out")),
                          QStringLiteral("--log-file=") + log, self(),
                          QStringLiteral("--callgrind-child"), QString::number(length),
                          shape == Shape::Paragraph ? QStringLiteral("paragraph")
                                                    : QStringLiteral("lines"),
                          painted ? QStringLiteral("painted") : QStringLiteral("bare")});
                QFile f(log);
                f.open(QIODevice::ReadOnly);
                const QString text = QString::fromLocal8Bit(f.readAll());
                const QRegularExpression re(QStringLiteral("Collected : ([0-9]+)"));
                const double collected = re.match(text).captured(1).toDouble();
                QFile k(tmp.filePath(QStringLiteral("keys.txt")));
                k.open(QIODevice::ReadOnly);
                const double n = k.readAll().trimmed().toDouble();
                perKey[i] = n > 0 ? collected / n : 0;
            }
            out() << "| " << shapeName(shape) << " | " << (painted ? "+repaint" : "key only")
                  << " | " << QString::number(perKey[0], 'f', 0) << " | "
                  << QString::number(perKey[1], 'f', 0) << " | "
                  << QString::number(perKey[0] > 0 ? perKey[1] / perKey[0] : 0, 'f', 2) << " |\n";
            out().flush();
        }
    }
}

// The exam text of the start-up runs: a few thousand characters, as exams have.
constexpr int kStartupTextLength = 3000;

void partStartup()
{
    const QString baseline =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("baseline_window"));
    QTemporaryDir dir;
    writeProgramFolder(dir.path(), sampleText(kStartupTextLength, Shape::Lines));
    std::vector<double> program, base, programKb, baseKb;
    for (int run = 0; run < 15; ++run) {
        const QString a = runChild(self(), {QStringLiteral("--startup-child"), dir.path()});
        program.push_back(valueOf(a, QStringLiteral("first-frame-ms")));
        programKb.push_back(valueOf(a, QStringLiteral("peak-kb")));
        const QString b = runChild(baseline, {});
        base.push_back(valueOf(b, QStringLiteral("first-frame-ms")));
        baseKb.push_back(valueOf(b, QStringLiteral("peak-kb")));
    }
    out() << "\n### Start-up to the first frame of the main window (15 runs each)\n\n"
          << "| program | median ms | min ms | max ms | peak RSS at first frame, median MB |\n"
          << "|---|---|---|---|---|\n";
    const auto row = [](const char *name, const std::vector<double> &t,
                        const std::vector<double> &kb) {
        out() << "| " << name << " | " << ms(median(t), 1) << " | "
              << ms(*std::min_element(t.begin(), t.end()), 1) << " | "
              << ms(*std::max_element(t.begin(), t.end()), 1) << " | " << ms(median(kb) / 1024, 1)
              << " |\n";
    };
    row("main window (3,000-character exam text)", program, programKb);
    row("baseline: one label", base, baseKb);
    out() << "\nDifference of the medians: " << ms(median(program) - median(base), 1) << " ms.\n";
    out().flush();
}

void partMemory()
{
    const QString baseline =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("baseline_window"));
    std::vector<double> baseKb;
    for (int run = 0; run < 3; ++run) {
        baseKb.push_back(valueOf(runChild(baseline, {}), QStringLiteral("peak-kb")));
    }
    const double base = median(baseKb) / 1024;
    out() << "\n### Peak resident size, 32K text (MB)\n\n"
          << "| shape | after loading | after typing all of it | growth while typing | current "
             "RSS after typing | baseline (one label) | typed − baseline |\n"
          << "|---|---|---|---|---|---|---|\n";
    for (const Shape shape : {Shape::Paragraph, Shape::Lines}) {
        const QString o = runChild(self(), {QStringLiteral("--memory-child"),
                                            shape == Shape::Paragraph ? QStringLiteral("paragraph")
                                                                      : QStringLiteral("lines")});
        const double loaded = valueOf(o, QStringLiteral("loaded-peak-kb")) / 1024;
        const double typed = valueOf(o, QStringLiteral("typed-peak-kb")) / 1024;
        const double rss = valueOf(o, QStringLiteral("typed-rss-kb")) / 1024;
        out() << "| " << shapeName(shape) << " | " << ms(loaded, 1) << " | " << ms(typed, 1)
              << " | " << ms(typed - loaded, 1) << " | " << ms(rss, 1) << " | " << ms(base, 1)
              << " | " << ms(typed - base, 1) << " |\n";
        out().flush();
    }
}

// Records when each key press reaches the typing box.
class Arrivals : public QObject
{
public:
    std::vector<qint64> times;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            times.push_back(bench::monotonicNs());
        }
        return false;
    }
};

void partReplay()
{
    const QString text = sampleText(32767, Shape::Paragraph);
    Session s(text);
    s.start();
    std::vector<QChar> keys;
    for (const QChar c : text) {
        if (c != u'\n') {
            keys.push_back(c);
        }
    }
    Arrivals arrivals;
    arrivals.times.reserve(keys.size());
    s.box->installEventFilter(&arrivals);
    std::vector<qint64> posted(keys.size());
    TypingBox *box = s.box;
    // The events are made here: a key event's first construction registers the
    // keyboard device as a child of the application, which only this thread may do.
    std::vector<std::unique_ptr<QKeyEvent>> events;
    events.reserve(keys.size());
    for (const QChar c : keys) {
        events.push_back(keyEvent(c));
    }

    // Another thread posts the keys on a fixed 1 ms schedule, whether or not the
    // window keeps up: what the window does not take in time waits in its queue.
    const qint64 t0 = bench::monotonicNs() + 20'000'000;
    std::thread poster([&events, &posted, box, t0] {
        for (size_t i = 0; i < events.size(); ++i) {
            const qint64 due = t0 + qint64(i) * 1'000'000;
            const timespec ts{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
            posted[i] = bench::monotonicNs();
            QCoreApplication::postEvent(box, events[i].release());
        }
    });
    QElapsedTimer limit;
    limit.start();
    while ((arrivals.times.size() < keys.size() || box->isEnabled()) && limit.elapsed() < 600'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    poster.join();
    QApplication::processEvents();
    s.box->removeEventFilter(&arrivals);

    std::vector<double> lag;
    for (size_t i = 0; i < std::min(posted.size(), arrivals.times.size()); ++i) {
        lag.push_back(double(arrivals.times[i] - posted[i]) / 1e6);
    }
    const double seconds =
        arrivals.times.empty() ? 0 : double(arrivals.times.back() - arrivals.times.front()) / 1e9;
    const bool same = s.window->typedText() == text;
    const bool completed = s.seam.messages.contains(QStringLiteral("Texto completado"));
    out() << "\n### Replay of the 32K paragraph at one key per millisecond\n\n"
          << "| keys posted | keys received | errors counted | typing box equals the text | "
             "\"Texto completado\" | replay s | lag median ms | lag p99 ms | lag max ms |\n"
          << "|---|---|---|---|---|---|---|---|---|\n"
          << "| " << keys.size() << " | " << arrivals.times.size() << " | "
          << s.window->session().errors() << " | " << (same ? "yes" : "NO") << " | "
          << (completed ? "yes" : "NO") << " | " << ms(seconds, 2) << " | " << ms(median(lag))
          << " | " << ms(percentile(lag, 99)) << " | "
          << ms(lag.empty() ? 0 : *std::max_element(lag.begin(), lag.end())) << " |\n";
    out().flush();
}

int startupChild(const QString &dir)
{
    QApplication::setApplicationName(QStringLiteral("tecleaduras"));
    SilentSeam seam;
    MainWindow window(seam, WindowSettings::read(seam, dir));
    const bench::FirstFrame watch(&window, bench::printStartupAndQuit);
    window.show();
    return QApplication::exec();
}

int memoryChild(Shape shape)
{
    const QString text = sampleText(32767, shape);
    Session s(text);
    std::printf("loaded-peak-kb %ld\n", bench::statusKb("VmHWM"));
    s.start();
    typeUntimed(s, text, 0, int(text.size()), 1);
    std::printf("typed-peak-kb %ld\ntyped-rss-kb %ld\n", bench::statusKb("VmHWM"),
                bench::statusKb("VmRSS"));
    return s.window->typedText() == text ? 0 : 1;
}

int callgrindChild(int length, Shape shape, Callgrind mode, const QString &keysFile)
{
    const Samples m = runKeys(length, shape, mode);
    QFile f(keysFile);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QByteArray::number(m.keys));
    }
    return 0;
}

QString machine()
{
    QFile cpu(QStringLiteral("/proc/cpuinfo"));
    QString model;
    if (cpu.open(QIODevice::ReadOnly)) {
        const QRegularExpression re(QStringLiteral("model name\\s*: (.*)"));
        model = re.match(QString::fromLatin1(cpu.readAll())).captured(1).trimmed();
    }
    return QStringLiteral("%1, %2 logical CPUs, Qt %3, platform %4")
        .arg(model)
        .arg(std::thread::hardware_concurrency())
        .arg(QString::fromLatin1(qVersion()), QGuiApplication::platformName());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    if (args.value(0) == QLatin1String("--startup-child")) {
        return startupChild(args.value(1));
    }
    if (args.value(0) == QLatin1String("--memory-child")) {
        return memoryChild(args.value(1) == QLatin1String("lines") ? Shape::Lines
                                                                   : Shape::Paragraph);
    }
    if (args.value(0) == QLatin1String("--callgrind-child")) {
        const QString keysFile = QString::fromLocal8Bit(qgetenv("BENCH_KEYS_FILE"));
        return callgrindChild(
            args.value(1).toInt(),
            args.value(2) == QLatin1String("lines") ? Shape::Lines : Shape::Paragraph,
            args.value(3) == QLatin1String("painted") ? Callgrind::Painted : Callgrind::Bare,
            keysFile);
    }
    if (args.contains(QLatin1String("--help"))) {
        out() << "usage: bench_typing [keys] [callgrind] [startup] [memory] [replay]\n"
                 "Runs the parts named (all of them by default) and prints their tables.\n";
        return 0;
    }
    const QStringList all = {QStringLiteral("keys"), QStringLiteral("callgrind"),
                             QStringLiteral("startup"), QStringLiteral("memory"),
                             QStringLiteral("replay")};
    const QStringList parts = args.isEmpty() ? all : args;

    out() << "Machine: " << machine() << "\n";
    out().flush();
    if (parts.contains(QLatin1String("keys"))) {
        partKeys();
    }
    if (parts.contains(QLatin1String("callgrind"))) {
        partCallgrind();
    }
    if (parts.contains(QLatin1String("startup"))) {
        partStartup();
    }
    if (parts.contains(QLatin1String("memory"))) {
        partMemory();
    }
    if (parts.contains(QLatin1String("replay"))) {
        partReplay();
    }
    return 0;
}
