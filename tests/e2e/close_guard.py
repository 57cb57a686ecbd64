# SPDX-License-Identifier: GPL-3.0-or-later
"""Closing in exam mode. Before any test has started (a workstation being prepared)
a wrong password leaves the window open and the right one closes it. Once a test has
started, a close request shows the password box and even the right password leaves
the window open until the result is printed; after a printout a wrong password
leaves it open and the right one closes the program. The password is this test's
own, set as clave_administracion in Tecleaduras.ini."""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402


def answer(s, box, password):
    s.type_text(password)
    s.key("Return")
    s.wait_gone(box, "the password box to close")


def closes_with_the_password(s, what):
    """A wrong password (the right one in other letter case) keeps the window open; the
    right one ends the program with status 0."""
    box = e2e.close_request(s)
    answer(s, box, e2e.PASSWORD.upper())
    box = e2e.close_request(s)
    answer(s, box, e2e.PASSWORD)
    code = s.wait_exit(f"the program to end after the right password, {what}")
    e2e.expect(code == 0, f"the program ended with exit code {code}")


def before_any_test(program):
    with e2e.Session(program, password=e2e.PASSWORD) as s:
        closes_with_the_password(s, "before any test")
        e2e.expect(not os.path.exists(s.results_dir) or not os.listdir(s.results_dir),
                   f"files left in {s.results_dir}: nothing was started")


def scenario(program):
    before_any_test(program)
    with e2e.Session(program, cups=True, password=e2e.PASSWORD) as s:
        e2e.identify_and_start(s)
        # Mid-test the window cannot be closed either; the test goes on undisturbed.
        s.type_text(e2e.EXAM_LINES[0])
        box = e2e.close_request(s)
        answer(s, box, e2e.PASSWORD)
        s.activate(s.main_window)
        s.type_text("\n" + "\n".join(e2e.EXAM_LINES[1:]))
        e2e.confirm_end(s, "Texto completado")

        # Not printed yet: the right password does not close the window, which the
        # next close request (another password box) shows.
        box = e2e.close_request(s)
        answer(s, box, e2e.PASSWORD)
        box = e2e.close_request(s)
        s.key("Escape", window=box)
        s.wait_gone(box, "the password box to close on Escape")

        e2e.open_menu_item(s, "i")
        box = s.wait_box("Imprimir examen", "the message after printing")
        s.key("Return", window=box)
        s.wait_gone(box, "the print message to close")
        e2e.expect(len(s.print_jobs()) == 2, f"{len(s.print_jobs())} print jobs, expected 2")

        closes_with_the_password(s, "once printed")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
