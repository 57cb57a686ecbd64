# SPDX-License-Identifier: GPL-3.0-or-later
"""Two workstations on one shared results folder, one D.N.I.: two copies of the real
program share the folder. While the first one's candidate types, the same D.N.I. at
the second is refused with the first one's workstation named, and no password is
even asked for. Once the first test has ended, a retake at the second with the
administration password keeps both attempts: the earlier results file and journal
under attempt names, each results file verifying against its own journal, and the
tribunal's record lists both, the newest as the one that counts."""

import csv
import os
import socket
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

LOG_RULES = {"QT_LOGGING_RULES": "tecleaduras.mensajes.info=true"}


def log_of(s, name):
    with open(s.logs[name], "rb") as f:
        return f.read().decode("utf-8", "replace")


def wait_said(s, name, text, what):
    s.wait_until(lambda: text in log_of(s, name), what)


def start_second(s):
    """A second copy of the program on the same folder; its window's id."""
    first = s.main_window
    s._spawn("puesto2", [os.path.join(s.stage, "tecleaduras")], cwd=s.stage)
    return s.wait_until(
        lambda: next((wid for wid, name, popup in s.windows()
                      if not popup and wid != first and name.startswith("Examen de mecanograf")),
                     None),
        "the second workstation's window")


def press_start(s, window, dni=e2e.DNI, name=e2e.NAME):
    s.activate(window)
    s.type_text(dni)
    s.key("Return")
    s.type_text(name)
    s.key("alt+i")


def scenario(program):
    tools = os.path.dirname(os.path.abspath(program))
    host = socket.gethostname()
    with e2e.Session(program, password=e2e.PASSWORD, env=LOG_RULES) as s:
        first = s.main_window
        e2e.identify_and_start(s)
        s.type_text("¿Qu")

        second = start_second(s)
        press_start(s, second)
        box = s.wait_box("tecleaduras", "the refusal at the second workstation")
        wait_said(s, "puesto2", f"tiene una prueba en curso en el equipo {host} desde las",
                  "the refusal naming the first workstation")
        e2e.expect("contraseña:" not in log_of(s, "puesto2"),
                   "a password was asked for while the test was in progress")
        s.key("Return", window=box)
        s.wait_gone(box, "the refusal to close")

        # The first candidate ends; the first program stays open, as after any exam.
        s.activate(first)
        s.type_text(e2e.EXAM_TEXT[len("¿Qu"):])
        e2e.confirm_end(s, "Texto completado")
        first_results = open(s.results_file(), "rb").read()

        # A retake at the second workstation, with the password.
        s.activate(second)
        s.key("alt+i")
        box = s.wait_box("tecleaduras", "the password box for the retake")
        wait_said(s, "puesto2", "Ya existe un resultado de este D.N.I.: un fichero de resultados",
                  "the retake box naming the results file")
        s.type_text(e2e.PASSWORD, window=box)
        s.key("Return", window=box)
        s.wait_gone(box, "the password box to close")
        time.sleep(0.5)
        s.activate(second)
        s.type_text("¿Qué tal?")
        s.type_text(e2e.EXAM_TEXT[len("¿Qué tal?"):])
        box = s.wait_box("tecleaduras", "the end of the retake")
        s.key("Return", window=box)
        s.wait_gone(box, "the end of the retake to close")

        kept = os.path.join(s.results_dir, f"EXAMEN-{e2e.DNI}.intento-1.txt")
        names = sorted(os.listdir(s.results_dir))
        e2e.expect(names == sorted([f"EXAMEN-{e2e.DNI}.txt", f"EXAMEN-{e2e.DNI}.diario",
                                    f"EXAMEN-{e2e.DNI}.intento-1.txt",
                                    f"EXAMEN-{e2e.DNI}.intento-1.diario"]),
                   f"files in the results folder: {names}")
        e2e.expect(open(kept, "rb").read() == first_results,
                   "the first attempt's results file changed")
        for path in (kept, s.results_file()):
            out = subprocess.run([os.path.join(tools, "tecleaduras-diario"), "verificar", path],
                                 capture_output=True, text=True, env=s.env, timeout=e2e.WAIT)
            e2e.expect(out.returncode == 0, f"verificar {path}: {out.stdout}{out.stderr}")

        csv_path = os.path.join(s.tmp, "acta.csv")
        out = subprocess.run([os.path.join(tools, "tecleaduras-acta"), s.results_dir,
                              "--csv", csv_path],
                             capture_output=True, text=True, env=s.env, timeout=e2e.WAIT)
        said = out.stdout + out.stderr
        e2e.expect(e2e.record_found_only_injected_keys(out.returncode, said),
                   f"the record found problems: {said}")
        e2e.expect("Candidatos: 1;" in said, f"the record counts one candidate: {said}")
        with open(csv_path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.DictReader(f, delimiter=";"))
        passed = sorted(row["Aprobado"] for row in rows)
        e2e.expect(passed == ["Intento anterior 1, no cuenta",
                              "Sí (con teclas que ninguna mano escribió: véase el anexo) "
                              "(último de 2 intentos, cuenta)"],
                   f"the record's attempts: {rows}")

if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
