# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed package as its users meet it, one scenario a run:

    installed_exam.py /usr/bin/tecleaduras shipped
        the settings the package installs (training mode, /etc/tecleaduras), under
        LANG=C: a practice test with the practice text, its results in the user's data
        folder, a close without a password, and nothing printed on the way; help and
        version of the four programs with a display
    installed_exam.py /usr/bin/tecleaduras close_before_test RESULTS
        those settings switched to exam mode as the README says (results in RESULTS):
        before any test, a wrong password keeps the window and the right one closes it
    installed_exam.py /usr/bin/tecleaduras exam RESULTS
        the same settings: a whole exam typed, its results file where they say
    installed_exam.py /usr/bin/tecleaduras ajustes
        an exam with settings of its own in a folder named with --ajustes
    installed_exam.py /usr/bin/tecleaduras acta
        the record's menu entry: its command opens the record's window

Set E2E_SCREENSHOTS to a folder to keep a picture of each window shown.
"""

import configparser
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import close_guard  # noqa: E402
import e2e  # noqa: E402

SYSTEM_SETTINGS = "/etc/tecleaduras/Tecleaduras.ini"
PRACTICE_TEXT = "/usr/share/tecleaduras/TEXTOEXAMEN.TXT"
RECORD_ENTRY = "/usr/share/applications/tecleaduras-acta.desktop"
PROGRAMS = ["tecleaduras", "tecleaduras-clave", "tecleaduras-diario", "tecleaduras-acta"]


def system_setting(key):
    parser = configparser.ConfigParser(comment_prefixes=(";",), interpolation=None)
    with open(SYSTEM_SETTINGS, encoding="utf-8") as f:
        parser.read_file(f)
    return parser["Settings"][key]


def results_in(folder):
    """A session's `prepare`: the settings are on the system already; the results go
    to `folder`."""
    def prepare(s):
        s.results_dir = folder
    return prepare


def installed_version():
    """The version the installed package carries, without Debian's revision ("1.2.3")."""
    full = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "tecleaduras"],
                          check=True, capture_output=True, text=True).stdout
    return full.rsplit("-", 1)[0]


def answers_with_a_display(s, program):
    """Help and version of the four programs, run beside the window, display and all."""
    folder = os.path.dirname(program)
    version = installed_version()
    for name in PROGRAMS:
        path = os.path.join(folder, name)
        out = s.run([path, "--version"])
        e2e.expect(out.stdout == f"{name} {version}\n" and out.stderr == "",
                   f"{name} --version with a display: {out.stdout!r} {out.stderr!r}")
        out = s.run([path, "--help"])
        e2e.expect(out.stdout.startswith(f"Uso: {name}") and out.stderr == "",
                   f"{name} --help with a display: {out.stdout[:80]!r} {out.stderr!r}")


def shipped(program):
    e2e.expect(system_setting("entrenamiento") == "true",
               f"{SYSTEM_SETTINGS} is not in training mode")
    with open(PRACTICE_TEXT, "rb") as f:
        first_word = f.read().decode("cp1252").split(" ")[0]
    # Where the user's data folder is for the session's own home (no $XDG_DATA_HOME).
    prepare = (lambda s: setattr(s, "results_dir", os.path.join(
        s.env["HOME"], ".local", "share", "tecleaduras", "resultados")))
    with e2e.Session(program, training=True, prepare=prepare, env={"LANG": "C"}) as s:
        answers_with_a_display(s, program)
        e2e.identify_and_start(s, name="Ana Gil")
        s.keep_screenshot("entrenamiento-instalado")
        s.type_text(first_word)
        s.key("alt+d")
        e2e.confirm_end(s, "Detenido por el usuario.")
        path = s.results_file()
        e2e.expect(os.path.isfile(path), f"no results file in the user's data folder: {path}")
        item = e2e.parse_results(open(path, "rb").read())
        e2e.expect(item["typed"] == first_word + "\r\n", f"typed item {item['typed']!r}")
        # Spanish dates even where the environment names no language.
        e2e.expect(re.fullmatch(r"\w+, \d+ de \w+ de \d{4}", item["date"]) is not None,
                   f"date {item['date']!r}")
        s.activate(s.main_window)
        code = s.close_and_wait_exit(s.main_window,
                                     "the training window to close without a password")
        e2e.expect(code == 0, f"the program ended with exit code {code}")
        e2e.expect(s.program_output() == "",
                   f"the program said something on a normal start: {s.program_output()!r}")


def close_before_test(program, results):
    e2e.expect(system_setting("entrenamiento") == "false",
               f"{SYSTEM_SETTINGS} is not in exam mode")
    with e2e.Session(program, prepare=results_in(results)) as s:
        close_guard.closes_with_the_password(s, "before any test")
        e2e.expect(s.program_output() == "", f"program output: {s.program_output()!r}")


def exam(program, *, settings=SYSTEM_SETTINGS, args=(), prepare=None, title=e2e.TITLE):
    with e2e.Session(program, settings_file=settings, args=args, prepare=prepare) as s:
        e2e.identify_and_start(s)
        s.type_text(e2e.EXAM_TEXT)
        e2e.confirm_end(s, "Texto completado")
        path = s.results_file()
        e2e.expect(os.path.isfile(path), f"no results file {path}")
        item = e2e.parse_results(open(path, "rb").read())
        for key, value in {"dni": e2e.DNI, "title": title, "errors": "0",
                           "hits": str(e2e.hits_of(e2e.EXAM_TEXT)),
                           "typed": e2e.typed_item(e2e.EXAM_TEXT)}.items():
            e2e.expect(item[key] == value,
                       f"results file item {key}: {item[key]!r}, expected {value!r}")
        s.check_program_alive()


def own_settings(program):
    # A folder of the session's own that no rule would find by itself.
    settings = os.path.join(os.environ.get("TMPDIR", "/tmp"),
                            f"tecleaduras-aula-{os.getpid()}", "Tecleaduras.ini")
    exam(program, settings=settings, args=["--ajustes", settings])


def record_entry(program):
    with open(RECORD_ENTRY, encoding="utf-8") as f:
        command = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1).split()
    e2e.expect(command[0] == "tecleaduras-acta", f"the menu entry runs {command}")
    path = os.path.join(os.path.dirname(program), command[0])
    with e2e.Session(path, args=command[1:], prepare=lambda s: None,
                     title="^Acta de la prueba de mecanograf", window_class=command[0]) as s:
        s.keep_screenshot("acta-desde-el-menu")
        code = s.close_and_wait_exit(s.main_window, "the record's window to close")
        e2e.expect(code == 0, f"tecleaduras-acta ended with exit code {code}")


SCENARIOS = {
    "shipped": lambda program, rest: shipped(program),
    "close_before_test": lambda program, rest: close_before_test(program, *rest),
    "exam": lambda program, rest: exam(program, prepare=results_in(*rest),
                                       title=system_setting("nombreexamen")),
    "ajustes": lambda program, rest: own_settings(program),
    "acta": lambda program, rest: record_entry(program),
}

if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[2] not in SCENARIOS:
        print(f"usage: {sys.argv[0]} PATH-TO-tecleaduras {'|'.join(SCENARIOS)} [RESULTS]",
              file=sys.stderr)
        sys.exit(2)
    name, rest = sys.argv[2], sys.argv[3:]
    del sys.argv[2:]
    sys.exit(e2e.main(lambda program: SCENARIOS[name](program, rest)))
