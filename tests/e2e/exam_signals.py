# SPDX-License-Identifier: GPL-3.0-or-later
"""Ending an exam by force. During a test SIGTERM, SIGHUP and SIGINT are close
requests: the program stays and shows the password box, and the test goes on. With
no printer the print fails, and after that failure the password closes the program.
A restart with the same D.N.I. (the results file now exists) is refused unless the
administration password is given; with it the test runs and the file is replaced."""

import os
import signal
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402


def answer(s, box, password):
    s.type_text(password)
    s.key("Return")
    s.wait_gone(box, "the password box to close")


def typed_keys_of(path):
    return e2e.parse_results(open(path, "rb").read())["typed"]


def scenario(program):
    # No CUPS: the session has no printer at all.
    with e2e.Session(program, password=e2e.PASSWORD) as s:
        e2e.identify_and_start(s)
        s.type_text("¿Qué")
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            os.kill(s.app.pid, signo)
            box = s.wait_box("tecleaduras", f"the password box after {signo.name}")
            s.check_program_alive()
            s.key("Escape", window=box)
            s.wait_gone(box, "the password box to close on Escape")
            s.check_program_alive()
        # The right password before any print does not end the test either.
        os.kill(s.app.pid, signal.SIGTERM)
        answer(s, s.wait_box("tecleaduras", "the password box"), e2e.PASSWORD)
        s.check_program_alive()

        s.activate(s.main_window)
        s.type_text(e2e.EXAM_TEXT[len("¿Qué"):])
        e2e.confirm_end(s, "Texto completado")
        path = s.results_file()
        e2e.expect(typed_keys_of(path) == e2e.typed_item(e2e.EXAM_TEXT),
                   "the results file does not hold the whole text")

        # The print fails (no printer); its box says the administrator may close.
        e2e.open_menu_item(s, "i")
        box = s.wait_box("Imprimir examen", "the box of the failed print")
        s.key("Return", window=box)
        s.wait_gone(box, "the failure box to close")
        os.kill(s.app.pid, signal.SIGTERM)
        answer(s, s.wait_box("tecleaduras", "the password box"), e2e.PASSWORD)
        code = s.wait_exit("the program to end after the password")
        e2e.expect(code == 0, f"the program ended with exit code {code}")

        # Same D.N.I. again: refused without the password, the old file untouched.
        before = os.stat(path).st_mtime_ns
        s.start_program()
        e2e.identify_and_start(s)
        box = s.wait_box("tecleaduras", "the password box of a repeated D.N.I.")
        s.key("Escape", window=box)
        s.wait_gone(box, "the password box to close on Escape")
        refusal = s.wait_box("tecleaduras", "the refusal of a repeated D.N.I.")
        e2e.expect(refusal != box, "no refusal message after the password box")
        s.key("Return", window=refusal)
        s.wait_gone(refusal, "the refusal message to close")
        e2e.expect(os.stat(path).st_mtime_ns == before, "the results file changed")

        # With the password the test runs and replaces the file. The test is armed
        # once the status line shows its message; keys sent before would be lost.
        status = (0.66, 0.17, 0.99, 0.21)
        before_status = s.region(s.main_window, *status)
        s.key("alt+i", window=s.main_window)
        answer(s, s.wait_box("tecleaduras", "the password box of a repeated D.N.I."),
               e2e.PASSWORD)
        s.wait_region_change(s.main_window, status, before_status, "the test to be armed")
        s.activate(s.main_window)
        s.type_text("¿Qué tal? ")
        os.kill(s.app.pid, signal.SIGTERM)
        box = s.wait_box("tecleaduras", "the password box")
        s.key("Escape", window=box)
        s.wait_gone(box, "the password box to close on Escape")
        s.activate(s.main_window)
        s.type_text(e2e.EXAM_TEXT[len("¿Qué tal? "):])
        e2e.confirm_end(s, "Texto completado")
        e2e.expect(os.stat(path).st_mtime_ns != before, "the results file was not replaced")
        e2e.expect(typed_keys_of(path) == e2e.typed_item(e2e.EXAM_TEXT),
                   "the repeated test did not write its whole text")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
