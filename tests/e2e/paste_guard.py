# SPDX-License-Identifier: GPL-3.0-or-later
"""Paste attempts during an exam: with a marker text in the clipboard and in the
primary selection, the candidate presses Ctrl+V and Shift+Insert, middle-clicks and
right-clicks into the typing box, in mid-line and at the start of a line. The
results file shows that nothing but the typed keys entered the box."""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

MARKER = "PEGADO"


def paste_attempts(s):
    # The program may empty the clipboard on its own: each round fills it again.
    s.set_selections(MARKER)
    s.activate(s.main_window)
    x, y = e2e.typing_box_point(s)
    s.key("ctrl+v")
    s.key("shift+Insert")
    s.click(s.main_window, x, y, 2)
    # A right click shows the program's own menu, never one with Paste: P (Paste's
    # and Pegar's underlined letter) picks nothing in it, and Escape closes it.
    s.click(s.main_window, x, y, 3)
    menu = s.wait_until(s.popups, "the pop-up menu of the right click")[0]
    s.key("p")
    if menu in s.popups():
        s.key("Escape")
    s.wait_gone(menu, "the pop-up menu to close")
    s.activate(s.main_window)


def scenario(program):
    first, rest = "¿Qué tal? ", e2e.EXAM_TEXT[len("¿Qué tal? "):]
    line_one, after = rest.split("\r\n", 1)
    with e2e.Session(program) as s:
        e2e.identify_and_start(s)
        s.type_text(first)
        # The program empties the clipboard at start-up; the marker is put there
        # during the test, when a candidate would try it.
        paste_attempts(s)
        s.type_text(line_one + "\n")
        paste_attempts(s)
        s.type_text(after)
        e2e.confirm_end(s, "Texto completado")

        path = s.results_file()
        e2e.expect(os.path.isfile(path), f"no results file {path}")
        data = open(path, "rb").read()
        e2e.expect(MARKER.encode() not in data, "the pasted marker reached the results file")
        item = e2e.parse_results(data)
        e2e.expect(item["typed"] == e2e.typed_item(e2e.EXAM_TEXT),
                   f"typed text {item['typed']!r}, expected {e2e.typed_item(e2e.EXAM_TEXT)!r}")
        e2e.expect(item["hits"] == str(e2e.hits_of(e2e.EXAM_TEXT)),
                   f"hits {item['hits']}, expected {e2e.hits_of(e2e.EXAM_TEXT)}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
