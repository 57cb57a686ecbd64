# SPDX-License-Identifier: GPL-3.0-or-later
"""A kill in the middle of an exam loses nothing. The program is killed with SIGKILL
while the candidate types (a wrong key among them); started again in the same folder
it finds the test without an end and, with the administration password, writes the
results file from the journal: the figures are those of the keys typed up to the
kill, and tecleaduras-diario verificar agrees with the file. A wrong password leaves
the journal as it was; setting it aside lets the same D.N.I. take a new test."""

import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402


def journal_of(s):
    return s.results_file()[:-len(".txt")] + ".diario"


def key_lines(s):
    with open(journal_of(s), "rb") as f:
        return sum(1 for line in f if line.startswith(b"tecla\t"))


def answer_password(s, password, what):
    box = s.wait_box("tecleaduras", what)
    s.type_text(password, window=box)
    s.key("Return", window=box)
    s.wait_gone(box, f"{what} to close")


def answer_box(s, key, what):
    box = s.wait_box("tecleaduras", what)
    s.key(key, window=box)
    s.wait_gone(box, f"{what} to close")


def kill_during_test(s, typed_keys):
    e2e.identify_and_start(s)
    for name in typed_keys:
        s.key(name)
    s.wait_until(lambda: key_lines(s) == len(typed_keys) - typed_keys.count("dead_acute"),
                 "every key in the journal")
    os.kill(s.app.pid, signal.SIGKILL)
    s.app.wait(timeout=e2e.WAIT)
    e2e.expect(not os.path.exists(s.results_file()), "a results file before the recovery")


def scenario(program):
    diario = os.path.join(os.path.dirname(os.path.abspath(program)), "tecleaduras-diario")
    # "¿Qu", a wrong "x" (an error after a correct key), then "é t".
    typed = "¿Qué t"
    keys = e2e.keys_for("¿Qu") + ["x"] + e2e.keys_for("é t")
    with e2e.Session(program, password=e2e.PASSWORD) as s:
        kill_during_test(s, keys)

        # A wrong password leaves everything as it was.
        s.start_program(activate=False)
        answer_password(s, "no es la clave", "the recovery password box")
        answer_box(s, "Return", "the box that says the test is left as it is")
        e2e.expect(os.path.exists(journal_of(s)), "the journal went away without the password")
        e2e.expect(not os.path.exists(s.results_file()), "a results file without the password")
        os.kill(s.app.pid, signal.SIGKILL)
        s.app.wait(timeout=e2e.WAIT)

        # The password, then Yes: recovered.
        s.start_program(activate=False)
        answer_password(s, e2e.PASSWORD, "the recovery password box")
        answer_box(s, "Return", "the recovery question")
        answer_box(s, "Return", "the box that names the recovered results file")
        r = e2e.parse_results(open(s.results_file(), "rb").read())
        hits = e2e.hits_of(typed)
        e2e.expect((r["dni"], r["name"]) == (e2e.DNI, e2e.NAME), f"identity {r['dni']} {r['name']}")
        e2e.expect((int(r["hits"]), int(r["errors"])) == (hits, 1),
                   f"recovered {r['hits']} hits and {r['errors']} errors, typed {hits} and 1")
        e2e.expect(r["typed"] == typed + "\r\n", f"recovered typed text {r['typed']!r}")
        out = subprocess.run([diario, "verificar", s.results_file()], capture_output=True,
                             text=True, env=s.env, timeout=e2e.WAIT)
        e2e.expect(out.returncode == 0, f"verificar: {out.returncode} {out.stdout}{out.stderr}")

        # Nothing more is offered: the journal records the recovery.
        s.check_program_alive()
        e2e.expect(not s.popups(), "a box came up after the recovery")

    with e2e.Session(program, password=e2e.PASSWORD) as s:
        kill_during_test(s, e2e.keys_for("¿Q"))
        # Set aside: the same candidate takes a new test at once.
        s.start_program(activate=False)
        answer_password(s, e2e.PASSWORD, "the recovery password box")
        answer_box(s, "n", "the recovery question")
        answer_box(s, "Return", "the box that names the journal set aside")
        aside = [n for n in os.listdir(s.results_dir) if ".diario.apartado-" in n]
        e2e.expect(len(aside) == 1, f"journals set aside: {aside}")
        e2e.identify_and_start(s)
        s.type_text(e2e.EXAM_TEXT)
        e2e.confirm_end(s, "Texto completado")
        r = e2e.parse_results(open(s.results_file(), "rb").read())
        e2e.expect(r["typed"] == e2e.typed_item(e2e.EXAM_TEXT), "the new test's text")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
