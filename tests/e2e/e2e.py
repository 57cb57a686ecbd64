# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end harness: runs the real tecleaduras program in a private X server.

Each scenario opens one `Session`: a fresh temporary folder, Xvfb on a display the
server picks itself, a Spanish key map, openbox for focus and closing, optionally a
private CUPS with a PDF queue as the default printer, and the program copied into a
staging folder with its own Tecleaduras.ini and exam text, started under
LANG=es_ES.UTF-8. An installed program is run where it is instead: its
Tecleaduras.ini and exam text are written to a given settings path (such as
/etc/tecleaduras/Tecleaduras.ini) and taken away again at the end. Keys are real key events sent with xdotool by key name. Whatever
happens, every process the session started is stopped when it ends; when a scenario
fails, the program's output, a screenshot and the folder with the files are named
so that the failure can be read without running it again. Python 3 standard
library only.
"""

import contextlib
import ctypes
import os
import pwd
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

# The exam text: three short lines (none wraps in the typing box), accented letters
# that need the dead key, ñ, ¿, ¡, @ and digits. Stored in Windows-1252 with CR LF.
EXAM_LINES = [
    "¿Qué tal? ¡Mañana llegará Íñigo!",
    "Escriba a ana.perez@correo.es hoy.",
    "Pedido 2026: 15 cajas, 340 euros.",
]
EXAM_TEXT = "\r\n".join(EXAM_LINES)
TITLE = "PRUEBA E2E DE MECANOGRAFÍA"
DNI = "12345678Z"
NAME = "María Núñez"
PASSWORD = "Clave e2e 2026"
MAIN_TITLE = "^Examen de mecanograf"

WAIT = 30.0  # seconds for any one thing the program is expected to do
SCENARIO_DEADLINE = 200  # the session's own alarm, below the ctest TIMEOUT

_DEAD_ACUTE = {"á": "a", "é": "e", "í": "i", "ó": "o", "ú": "u",
               "Á": "A", "É": "E", "Í": "I", "Ó": "O", "Ú": "U"}
_NAMED = {
    " ": "space", "\n": "Return", ".": "period", ",": "comma", ":": "colon",
    ";": "semicolon", "-": "minus", "?": "question", "!": "exclam",
    "¿": "questiondown", "¡": "exclamdown", "@": "at", "ñ": "ntilde", "Ñ": "Ntilde",
    "(": "parenleft", ")": "parenright",
}


class Failure(Exception):
    """A check of the scenario that did not hold."""


def keys_for(text):
    """The key names a Spanish keyboard user presses to type `text`."""
    names = []
    for ch in text.replace("\r\n", "\n"):
        if ch in _DEAD_ACUTE:
            names += ["dead_acute", _DEAD_ACUTE[ch]]
        elif ch in _NAMED:
            names.append(_NAMED[ch])
        elif ch.isascii() and ch.isalnum():
            names.append(ch)
        else:
            raise ValueError(f"no key known for {ch!r}")
    return names


def weight(ch):
    """Hits a correct key is worth: 2 for codes 65-90 and 123-255, else 1."""
    code = 13 if ch == "\n" else ch.encode("cp1252")[0]
    return 2 if 65 <= code <= 90 or 123 <= code <= 255 else 1


def hits_of(text):
    return sum(weight(ch) for ch in text.replace("\r\n", "\n"))


def es_number(value):
    """Two decimals with the Spanish separators, as the program shows figures."""
    sign = "-" if value < 0 else ""
    whole, frac = f"{abs(value):.2f}".split(".")
    if len(whole) >= 4:
        whole = f"{int(whole):,}".replace(",", ".")
    return f"{sign}{whole},{frac}"


def accuracy_texts(hits, errors, threshold=92):
    """The accuracy percentage and accuracy grade texts for the default grades."""
    if hits == 0 or hits == errors:
        p = 0.0
    else:
        p = (1 - errors / hits) * 100
    grade = 0.0
    if p >= threshold:
        grade = 5 + (10 - 5) * (p - threshold) / (100 - threshold)
        grade = struct.unpack("f", struct.pack("f", grade))[0]
    return es_number(p) + "%", es_number(grade)


def _die_with_parent():
    # A child must not outlive the harness even when ctest kills it outright.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def _read_xwd(data):
    """(width, height, bytes a pixel, bytes a row, offset of the pixels, LSB first)."""
    h = struct.unpack(">25I", data[:100])
    if h[2] != 2 or h[11] not in (24, 32):  # ZPixmap, true colour only
        return None
    return h[4], h[5], h[11] // 8, h[12], h[0] + 12 * h[19], h[7] == 0


def _xwd_to_png(xwd, png):
    """Converts an XWD dump to PNG, so that any viewer shows it."""
    data = open(xwd, "rb").read()
    layout = _read_xwd(data)
    if layout is None:
        return False
    width, height, step, bpl, offset, lsb = layout
    blue, green, red = (0, 1, 2) if lsb else (step - 1, step - 2, step - 3)
    raw = bytearray()
    for y in range(height):
        row = data[offset + y * bpl: offset + y * bpl + width * step]
        px = bytearray(width * 3)
        px[0::3] = row[red::step]
        px[1::3] = row[green::step]
        px[2::3] = row[blue::step]
        raw.append(0)
        raw += px

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(png, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))
    return True


def _spanish_locale_installed():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    return any(l.lower().replace("-", "") == "es_es.utf8" for l in out.split())


class Session:
    """One scenario's world: X server, window manager, optional CUPS and the program."""

    def __init__(self, program, *, training=False, cups=False, password=None,
                 settings_file=None, prepare=None, args=(), title=MAIN_TITLE, env=None,
                 window_class="tecleaduras", settings=(), screen="1280x800x24"):
        self.program = os.path.abspath(program)
        # The window the program opens first, and environment added for it.
        self.title = title
        self.window_class = window_class
        self.extra_env = dict(env or {})
        # An installed program: not copied, its settings written to this path, or left
        # as they are and `prepare(session)` called instead, before the program starts.
        self.settings_file = settings_file
        self.prepare = prepare
        self.args = list(args)
        # Lines added to the [Settings] of the Tecleaduras.ini the session writes, in
        # place of the session's own line for the same key.
        self.settings = list(settings)
        self.screen = screen  # Xvfb's screen: width x height x depth
        self._placed = []  # files and folders written outside the session's folder
        self.training = training
        self.with_cups = cups
        # An exam board sets its own password: with the built-in one the program warns
        # at every start in exam mode.
        self.password = password if password is not None or training else PASSWORD
        self.procs = {}  # name -> Popen, in start order
        self.logs = {}
        self.app = None
        self.main_window = None
        self._pdf_dirs = {}

    # ---- life cycle -------------------------------------------------------------
    def __enter__(self):
        self.tmp = tempfile.mkdtemp(prefix="tecleaduras-e2e-")
        os.chmod(self.tmp, 0o755)
        self.stage = os.path.join(self.tmp, "programa")
        self.results_dir = os.path.join(self.tmp, "resultados")
        signal.signal(signal.SIGTERM, self._on_signal)
        signal.signal(signal.SIGALRM, self._on_alarm)
        signal.alarm(SCENARIO_DEADLINE)
        try:
            self._base_env()
            self._start_x()
            if self.with_cups:
                self._start_cups()
            self._stage_program()
            self.start_program()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, value, tb):
        signal.alarm(0)
        failed = kind is not None
        if failed:
            with contextlib.suppress(Exception):
                self._report(value)
        self._stop_all()
        disagreement = None
        if not failed:
            try:
                self._verify_journals()
            except Failure as e:
                failed, disagreement = True, e
        for path in reversed(self._placed):
            with contextlib.suppress(OSError):
                (os.rmdir if os.path.isdir(path) else os.remove)(path)
        if failed:
            print(f"e2e: files kept in {self.tmp}", flush=True)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)
        if disagreement is not None:
            raise disagreement
        return False

    def _on_signal(self, signum, frame):
        raise Failure(f"stopped by signal {signum}")

    def _on_alarm(self, signum, frame):
        raise Failure(f"scenario took longer than {SCENARIO_DEADLINE} s")

    def _verify_journals(self):
        """Every results file the scenario left beside its journal agrees with the
        replay of the keys in that journal."""
        if not os.path.isdir(self.results_dir):
            return
        tool = os.path.join(os.path.dirname(self.program), "tecleaduras-diario")
        for name in sorted(os.listdir(self.results_dir)):
            path = os.path.join(self.results_dir, name)
            if not name.endswith(".txt") or not os.path.exists(path[:-4] + ".diario"):
                continue
            out = subprocess.run([tool, "verificar", path], env=self.env, capture_output=True,
                                 text=True, timeout=WAIT)
            if out.returncode != 0:
                raise Failure(f"tecleaduras-diario verificar {name} (exit {out.returncode}): "
                              f"{out.stdout}{out.stderr}")

    def _base_env(self):
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("LC_", "QT_", "XDG_", "CUPS_", "LANG"))
               and k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "PRINTER",
                             "LPDEST", "XMODIFIERS", "GTK_IM_MODULE", "SESSION_MANAGER")}
        env.update({
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "es_ES.UTF-8",
            # Qt's own compose input context turns dead_acute + a into a commit of
            # "á"; it reads the compose table of the UTF-8 locale named by LANG.
            "QT_IM_MODULE": "compose",
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "0",
            "NO_AT_BRIDGE": "1",
            # With no CUPS of its own the program must not reach the machine's.
            "CUPS_SERVER": os.path.join(self.tmp, "sin-cups.sock"),
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0",
            # System libraries that keep memory to the end of the process.
            "LSAN_OPTIONS": "suppressions=" + self._write(
                "lsan.supp", "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libcups.so\n"),
            "UBSAN_OPTIONS": "print_stacktrace=1",
        })
        env.update(self.extra_env)
        if not _spanish_locale_installed():
            # Not generated system-wide: build it privately for this run.
            loc = os.path.join(self.tmp, "locale")
            os.makedirs(loc)
            subprocess.run(["localedef", "-i", "es_ES", "-f", "UTF-8",
                            os.path.join(loc, "es_ES.UTF-8")],
                           check=True, capture_output=True)
            env["LOCPATH"] = loc
        self.env = env

    def _write(self, name, text):
        path = os.path.join(self.tmp, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def _spawn(self, name, args, *, env=None, cwd=None, stdin=subprocess.DEVNULL, **kw):
        log = os.path.join(self.tmp, f"{name}.log")
        out = open(log, "ab")
        p = subprocess.Popen(args, env=env or self.env, cwd=cwd, stdin=stdin, stdout=out,
                             stderr=subprocess.STDOUT, start_new_session=True,
                             preexec_fn=_die_with_parent, **kw)
        out.close()
        self.procs[name] = p
        self.logs[name] = log
        return p

    def _start_x(self):
        r, w = os.pipe()
        self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen,
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,))
        os.close(w)
        display = b""
        deadline = time.monotonic() + WAIT
        while not display.endswith(b"\n"):
            if time.monotonic() > deadline or self.procs["xvfb"].poll() is not None:
                raise Failure("Xvfb did not start; see " + self.logs["xvfb"])
            if not select.select([r], [], [], 0.2)[0]:
                continue
            chunk = os.read(r, 16)
            if not chunk:
                raise Failure("Xvfb closed its display pipe; see " + self.logs["xvfb"])
            display += chunk
        os.close(r)
        self.env["DISPLAY"] = ":" + display.decode().strip()

        # A Spanish key map, so that ñ, ¡, ¿ and the dead acute are keys of their own
        # and xdotool never has to remap a spare key code while the program reads the
        # map. If the server keeps its map, compile the map here and upload it.
        self.run(["setxkbmap", "-layout", "es"], check=False)
        if not self._keymap_has("ntilde"):
            layout = self.run(["setxkbmap", "-layout", "es", "-print"]).stdout
            subprocess.run(["xkbcomp", "-w", "0", "-", self.env["DISPLAY"]], input=layout,
                           env=self.env, capture_output=True, text=True)
        self.spanish_keymap = self._keymap_has("ntilde") and self._keymap_has("dead_acute")

        self._spawn("openbox", ["openbox", "--sm-disable"])
        self.wait_until(lambda: self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                         check=False).stdout.find("window id") >= 0,
                        "openbox to manage the screen")

    def _keymap_has(self, keysym):
        out = subprocess.run(["xkbcomp", "-w", "0", self.env["DISPLAY"], "-"], env=self.env,
                             capture_output=True, text=True).stdout
        return re.search(rf"\b{keysym}\b", out) is not None

    # ---- CUPS ---------------------------------------------------------------------
    def _start_cups(self):
        c = os.path.join(self.tmp, "cups")
        self.cups_dir = c
        self.spool = os.path.join(c, "spool")
        for d in ("etc/ppd", "spool/tmp", "cache", "state", "log"):
            os.makedirs(os.path.join(c, d))
        sock = os.path.join(c, "cups.sock")
        with open(os.path.join(c, "etc/cups-files.conf"), "w") as f:
            f.write(f"""ServerRoot {c}/etc
RequestRoot {c}/spool
TempDir {c}/spool/tmp
CacheDir {c}/cache
StateDir {c}/state
AccessLog {c}/log/access_log
ErrorLog {c}/log/error_log
PageLog {c}/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
User lp
Group lp
Sandboxing Relaxed
""")
        with open(os.path.join(c, "etc/cupsd.conf"), "w") as f:
            f.write(f"""Listen {sock}
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
WebInterface No
PreserveJobFiles Yes
PreserveJobHistory Yes
MaxJobs 0
LogLevel info
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
""")
        # cups-pdf writes its own PDF copies into the job owner's PDF folder (or the
        # anonymous one); only the files this session adds there are removed again.
        for d in (os.path.join(pwd.getpwuid(os.getuid()).pw_dir, "PDF"),
                  "/var/spool/cups-pdf/ANONYMOUS"):
            self._pdf_dirs[d] = (set(os.listdir(d)) if os.path.isdir(d) else None)
        self._spawn("cupsd", ["cupsd", "-f", "-c", f"{c}/etc/cupsd.conf",
                              "-s", f"{c}/etc/cups-files.conf"])
        self.env["CUPS_SERVER"] = sock
        self.wait_until(lambda: self.run(["lpstat", "-r"], check=False).returncode == 0,
                        "cupsd to answer")
        # cupsd may pause taking connections for a moment while it starts up: each
        # command is tried again until the scheduler takes it.
        for args in (["lpadmin", "-p", "e2epdf", "-E", "-v", "cups-pdf:/",
                      "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"],
                     ["lpadmin", "-d", "e2epdf"]):
            self.wait_until(lambda a=args: self.run(a, check=False).returncode == 0,
                            " ".join(args))
        self.wait_until(lambda: "e2epdf" in self.run(["lpstat", "-d"], check=False).stdout,
                        "e2epdf to be the default printer")

    def print_jobs(self):
        """The documents of the jobs in the spool, oldest first (job files kept)."""
        names = sorted(n for n in os.listdir(self.spool) if re.fullmatch(r"d\d+-\d+", n))
        return [os.path.join(self.spool, n) for n in names]

    def wait_jobs_done(self):
        self.wait_until(lambda: self.run(["lpstat", "-o"], check=False).stdout.strip() == "",
                        "the print jobs to complete")

    def pdf_text(self, path):
        return self.run(["pdftotext", "-layout", "-enc", "UTF-8", path, "-"]).stdout

    # ---- the program --------------------------------------------------------------
    def _stage_program(self):
        os.makedirs(self.stage)
        if self.prepare is not None:
            self.prepare(self)
            return
        if self.settings_file is None:
            shutil.copy2(self.program, os.path.join(self.stage, "tecleaduras"))
            settings_dir = self.stage
        else:
            settings_dir = os.path.dirname(os.path.abspath(self.settings_file))
            missing = []
            d = settings_dir
            while not os.path.isdir(d):
                missing.append(d)
                d = os.path.dirname(d)
            for d in reversed(missing):
                os.mkdir(d)
                self._placed.append(d)
        # A line the scenario gives takes the place of the default of the same key (the
        # program reads the first line of a key).
        given = {line.split("=", 1)[0] for line in self.settings}
        ini = ["[Settings]", *(line for line in (
            f"entrenamiento={'true' if self.training else 'false'}",
            "tiempo=5",
            "directorio_texto_examen=",
            "texto_examen=TEXTOEXAMEN.TXT",
            f"directorio_resultados={self.results_dir}",
            "fichero_resultados=EXAMEN-",
            f"nombreexamen={TITLE}",
        ) if line.split("=", 1)[0] not in given), *self.settings]
        if self.password is not None:
            tool = os.path.join(os.path.dirname(self.program), "tecleaduras-clave")
            out = subprocess.run([tool], input=self.password + "\n", capture_output=True,
                                 text=True, env=self.env, timeout=WAIT)
            line = next((l.strip() for l in out.stdout.splitlines()
                         if l.startswith("clave_administracion=")), None)
            if out.returncode != 0 or line is None:
                raise Failure(f"{tool} gave no clave_administracion line "
                              f"(exit {out.returncode}): {out.stdout!r} {out.stderr!r}")
            ini.append(line)
        # The exam text lies beside the settings: an empty directorio_texto_examen
        # means the settings file's folder.
        for name, data in (("Tecleaduras.ini", ("\r\n".join(ini) + "\r\n").encode("cp1252")),
                           ("TEXTOEXAMEN.TXT", EXAM_TEXT.encode("cp1252"))):
            path = os.path.join(settings_dir, name)
            if self.settings_file is not None:
                if os.path.exists(path):
                    raise Failure(f"{path} is already there; it is not overwritten")
                self._placed.append(path)
            with open(path, "wb") as f:
                f.write(data)

    def start_program(self, activate=True):
        """Starts the program and waits for its window; activate=False when a box is
        expected over it at once (the window cannot take the focus then)."""
        program = (self.program if self.settings_file is not None or self.prepare is not None
                   else os.path.join(self.stage, "tecleaduras"))
        self.app = self._spawn("tecleaduras", [program, *self.args], cwd=self.stage)
        self.main_window = self.wait_window(self.title)
        if activate:
            self.activate(self.main_window)

    def results_file(self, dni=DNI):
        return os.path.join(self.results_dir, f"EXAMEN-{dni}.txt")

    def program_output(self):
        with open(self.logs["tecleaduras"], "rb") as f:
            return f.read().decode("utf-8", "replace")

    def check_program_alive(self):
        if self.app.poll() is not None:
            raise Failure(f"the program ended (exit {self.app.returncode})")

    def close_and_wait_exit(self, window, what):
        """Alt+F4 on a window that closes without a question, until the program ends: a
        window manager that has only just given the window the focus may let the first
        one go by."""
        for _ in range(3):
            self.key("alt+F4", window=window)
            try:
                self.wait_until(lambda: self.app.poll() is not None, what, timeout=WAIT / 3)
                return self.app.returncode
            except Failure:
                if self.app.poll() is not None:
                    return self.app.returncode
        return self.wait_exit(what)

    def wait_exit(self, what="the program to end"):
        self.wait_until(lambda: self.app.poll() is not None, what)
        return self.app.returncode

    # ---- X helpers ----------------------------------------------------------------
    def run(self, args, check=True, timeout=WAIT, **kw):
        out = subprocess.run(args, env=self.env, capture_output=True, text=True,
                             timeout=timeout, **kw)
        if check and out.returncode != 0:
            raise Failure(f"{' '.join(args)} failed ({out.returncode}): {out.stderr.strip()}")
        return out

    def wait_until(self, predicate, what, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(0.05)

    def windows(self):
        """The program's mapped top-level windows: (id, name, is popup)."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--class",
                        f"^{re.escape(self.window_class)}$"], check=False).stdout.split()
        result = []
        for wid in out:
            name = self.run(["xdotool", "getwindowname", wid], check=False).stdout.strip()
            info = self.run(["xwininfo", "-id", wid], check=False).stdout
            popup = "Override Redirect State: yes" in info
            result.append((wid, name, popup))
        return result

    def find_window(self, title_regex):
        for wid, name, popup in self.windows():
            if not popup and re.search(title_regex, name):
                return wid
        return None

    def wait_window(self, title_regex, what=None):
        def found():
            if self.app is not None and self.app.poll() is not None:
                raise Failure(f"the program ended (exit {self.app.returncode}) while "
                              f"waiting for {what or title_regex}")
            return self.find_window(title_regex)
        return self.wait_until(found, what or f"a window titled {title_regex!r}")

    def wait_box(self, title, what):
        """A message or input box of the program (not its main window) with this title."""
        return self.wait_window("^" + re.escape(title) + "$", what)

    def wait_gone(self, wid, what):
        self.wait_until(lambda: wid not in [w for w, _, _ in self.windows()], what)

    def popups(self):
        return [wid for wid, _, popup in self.windows() if popup]

    def activate(self, wid):
        if self.run(["xdotool", "getactivewindow"], check=False).stdout.strip() != wid:
            self.run(["xdotool", "windowactivate", "--sync", wid], check=False)
            self.wait_until(lambda: self.run(["xdotool", "getactivewindow"],
                                             check=False).stdout.strip() == wid,
                            f"window {wid} to take the focus")

    def key(self, *names, window=None):
        """Presses keys by name (real key events through XTEST) in the active window."""
        if window is not None:
            self.activate(window)
        self.run(["xdotool", "key", "--delay", "15", *names])

    def type_text(self, text, window=None):
        self.key(*keys_for(text), window=window)

    def click(self, window, x, y, button):
        self.activate(window)
        self.run(["xdotool", "mousemove", "--window", window, str(x), str(y),
                  "click", str(button)])

    def geometry(self, wid):
        out = self.run(["xdotool", "getwindowgeometry", "--shell", wid]).stdout
        g = dict(l.split("=", 1) for l in out.split())
        return int(g["WIDTH"]), int(g["HEIGHT"])

    def set_selections(self, marker):
        """Puts `marker` into the clipboard and the primary selection (xclip owns them)."""
        for sel in ("clipboard", "primary"):
            old = self.procs.get(f"xclip-{sel}")
            if old is not None and old.poll() is None:
                old.kill()
                old.wait()
            p = self._spawn(f"xclip-{sel}", ["xclip", "-selection", sel, "-quiet"],
                            stdin=subprocess.PIPE)
            p.stdin.write(marker.encode())
            p.stdin.close()
            self.wait_until(lambda s=sel: self.run(["xclip", "-o", "-selection", s],
                                                   check=False).stdout == marker,
                            f"the {sel} selection to hold the marker")

    def region(self, wid, left, top, right, bottom):
        """The pixels of a part of a window, given as fractions of its size."""
        data = subprocess.run(["xwd", "-id", wid, "-silent"], env=self.env,
                              capture_output=True, timeout=WAIT).stdout
        layout = _read_xwd(data) if len(data) > 100 else None
        if layout is None:
            raise Failure(f"could not read the pixels of window {wid}")
        width, height, step, bpl, offset, _ = layout
        x0, x1 = int(width * left) * step, int(width * right) * step
        rows = range(int(height * top), int(height * bottom))
        return b"".join(data[offset + y * bpl + x0: offset + y * bpl + x1] for y in rows)

    def wait_region_change(self, wid, box, before, what):
        self.wait_until(lambda: self.region(wid, *box) != before, what)

    def keep_screenshot(self, name, window=None):
        """A picture of the screen (or of one window) as `name`.png in $E2E_SCREENSHOTS,
        when that is set, for a person to look at."""
        folder = os.environ.get("E2E_SCREENSHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            shutil.copy(self.screenshot(window), os.path.join(folder, name + ".png"))

    def screenshot(self, window=None):
        """The screen, or one window: a dialog over the main window shows black in a
        picture of the screen, but whole in its own."""
        xwd = os.path.join(self.tmp, "pantalla.xwd")
        source = ["-root"] if window is None else ["-id", window]
        with open(xwd, "wb") as f:
            subprocess.run(["xwd", *source, "-silent"], env=self.env, stdout=f, timeout=WAIT)
        png = os.path.join(self.tmp, "pantalla.png")
        return png if _xwd_to_png(xwd, png) else xwd

    # ---- failure report and clean-up ----------------------------------------------
    def _report(self, error):
        print(f"e2e: FAILED: {error}", flush=True)
        if "DISPLAY" in self.env and self.procs.get("xvfb") and self.procs["xvfb"].poll() is None:
            try:
                print(f"e2e: screenshot: {self.screenshot()}")
                print("e2e: windows: " + "; ".join(f"{w} {n!r}{' popup' if p else ''}"
                                                  for w, n, p in self.windows()))
            except Exception as e:  # the report goes on without the picture
                print(f"e2e: no screenshot: {e}")
            print(f"e2e: Spanish key map loaded: {getattr(self, 'spanish_keymap', '?')}")
        if self.app is not None:
            state = "running" if self.app.poll() is None else f"exit {self.app.returncode}"
            print(f"e2e: program {state}; its output ({self.logs['tecleaduras']}):")
            print(self.program_output()[-6000:])
        if os.path.isdir(self.results_dir):
            for name in sorted(os.listdir(self.results_dir)):
                path = os.path.join(self.results_dir, name)
                print(f"e2e: results file {path}:")
                print(repr(open(path, "rb").read()))
        else:
            print(f"e2e: no results folder {self.results_dir}")
        if self.with_cups and hasattr(self, "spool"):
            print(f"e2e: print jobs in {self.spool}: {self.print_jobs()}")
            log = os.path.join(self.cups_dir, "log/error_log")
            if os.path.exists(log):
                print("e2e: cupsd log (end):\n" + open(log).read()[-2000:])
        sys.stdout.flush()

    def _stop_all(self):
        cupsd = self.procs.get("cupsd")
        if cupsd is not None and cupsd.poll() is None:
            # Jobs end before the server: cups-pdf still writing its copy would leave
            # it behind after the clean-up below.
            with contextlib.suppress(Exception):
                self.wait_until(lambda: self.run(["lpstat", "-o"], check=False,
                                                 timeout=5).stdout.strip() == "",
                                "the print jobs to complete", timeout=15)
        for name, p in reversed(list(self.procs.items())):
            if p.poll() is None:
                with contextlib.suppress(ProcessLookupError):
                    os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
            # The whole process group goes: filters and backends of cupsd, xkbcomp of Xvfb.
            with contextlib.suppress(ProcessLookupError):
                os.killpg(p.pid, signal.SIGKILL)
            with contextlib.suppress(subprocess.TimeoutExpired):
                p.wait(timeout=5)
        for d, before in self._pdf_dirs.items():
            if not os.path.isdir(d):
                continue
            for n in set(os.listdir(d)) - (before or set()):
                with contextlib.suppress(OSError):
                    os.remove(os.path.join(d, n))
            if before is None:
                with contextlib.suppress(OSError):
                    os.rmdir(d)


# Where the reference text shows: the upper part of the left column.
REFERENCE_VIEW = (0.02, 0.10, 0.50, 0.45)


def identify_and_start(s, dni=DNI, name=NAME):
    """D.N.I., Enter (which moves on to the name box), the name, then Alt+I (Iniciar).

    A button's Alt shortcut clicks it a moment later (the button is seen going down
    first), so the start has happened only once the exam text shows in the
    reference view; typing goes on from then, as a candidate's would."""
    s.activate(s.main_window)
    s.type_text(dni)
    s.key("Return")
    s.type_text(name)
    blank = s.region(s.main_window, *REFERENCE_VIEW)
    s.key("alt+i")
    s.wait_region_change(s.main_window, REFERENCE_VIEW, blank,
                         "the exam text to show in the reference view after Alt+I")


# The kinds of problem the record names, but keys that no hand typed: the scenarios type
# with xdotool, whose keys are injected, and the record says so of every test.
OTHER_PROBLEMS = ("Copia distinta de la del servidor", "Carpeta:", "Fichero que no se puede leer",
                  "Fichero mal formado", "Reglas distintas", "D.N.I. repetido",
                  "Decisión del tribunal sin resultado", "Diario que no coincide",
                  "Diario sin fichero de resultados", "Resultado de otra prueba",
                  "Fichero sin diario")


def record_found_only_injected_keys(status, said):
    """Whether the record's exit `status` and output `said` name no problem but the keys
    xdotool typed."""
    return (status == 1 and "Teclas que ninguna mano escribió: «" in said
            and not any(kind in said for kind in OTHER_PROBLEMS))


def close_request(s):
    """Alt+F4 through the window manager; returns the password box that it opens.

    A window manager that has only just given the window the focus may let the first
    Alt+F4 go by: the request is made again while no box has come (the program asks
    once however many requests arrive while it is asking)."""
    for _ in range(3):
        s.check_program_alive()
        s.key("alt+F4", window=s.main_window)
        try:
            return s.wait_until(lambda: s.find_window("^tecleaduras$"), "the password box",
                                timeout=WAIT / 3)
        except Failure:
            continue
    return s.wait_box("tecleaduras", "the password box")


def confirm_end(s, what="Texto completado"):
    """Waits for the end-of-test message box and confirms it with Enter."""
    box = s.wait_box("tecleaduras", f"the message box {what!r}")
    s.key("Return", window=box)
    s.wait_gone(box, f"the message box {what!r} to close")


def typing_box_point(s):
    """A point inside the typing box (below the reference text, left column)."""
    width, height = s.geometry(s.main_window)
    return int(width * 0.3), int(height * 0.78)


def open_menu_item(s, mnemonic):
    """Opens "&Archivo" with Alt+A and picks an item by its underlined letter."""
    s.activate(s.main_window)
    s.key("alt+a")
    s.wait_until(s.popups, "the Archivo menu to open")
    s.key(mnemonic)


def parse_results(data):
    """Splits a results file into its named items; raises Failure on a wrong layout."""
    if not data.startswith(b"\r\r\n" * 4):
        raise Failure(f"results file does not begin with four empty lines: {data[:40]!r}")
    text = data.decode("cp1252")
    pattern = (
        r"(?:\r\r\n){4}"
        r"---- (?P<title>.*) ----\r\n\r\r\n"
        r"D\.N\.I\.: (?P<dni>.*)\r\n"
        r"NOMBRE Y APELLIDOS: (?P<name>.*)\r\n\r\r\n"
        r"ACIERTOS: (?P<hits>-?\d+)    ERRORES: (?P<errors>-?\d+)\r\n\r\r\n"
        r"TECLEADURAS EXACTAS POR MINUTO: (?P<rate>-?[\d.]+,\d\d)"
        r"    NOTA VELOCIDAD: (?P<speed>[\d.]+,\d\d)\r\n\r\r\n"
        r"PORCENTAJE DE EXACTITUD: (?P<accuracy>-?[\d.]+,\d\d%)"
        r"    NOTA EXACTITUD: (?P<accgrade>[\d.]+,\d\d)\r\n\r\r\n"
        r"NOTA FINAL: (?P<final>[\d.]+,\d\d)\r\n\r\r\n"
        r"\*{28} INICIO TEXTO ESCRITO \*{28}\r\n"
        r"(?P<typed>.*)\r\n"
        r"\*{29} FIN TEXTO ESCRITO \*{30}\r\n"
        r"(?P<params>\(pnt\[.*\], tmp\[.*\], tcd\[.*\], exct_mn\[.*\]\))\r\n"
        r"(?:\r\r\n){4}"
        r"FDO\. (?P<signed>.*)\r\n"
        r"Torvena, (?P<date>.*)\r\n"
    )
    m = re.fullmatch(pattern, text, re.S)
    if not m:
        raise Failure("results file does not have the expected layout")
    return m.groupdict()


def typed_item(text):
    """Item 19 for a typing box that holds `text` (CR LF breaks), as the file has it."""
    return "".join(line + "\r\n" for line in text.split("\r\n"))


def expect(cond, message):
    if not cond:
        raise Failure(message)


def main(scenario):
    """Runs one scenario function with the program path from the command line."""
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} PATH-TO-tecleaduras", file=sys.stderr)
        return 2
    try:
        scenario(sys.argv[1])
    except Failure as e:
        print(f"e2e: {os.path.basename(sys.argv[0])}: FAIL: {e}", flush=True)
        return 1
    print(f"e2e: {os.path.basename(sys.argv[0])}: PASS", flush=True)
    return 0
