# SPDX-License-Identifier: GPL-3.0-or-later
"""Training mode: the stop button (Alt+D) ends a test at once, before the text is
complete, and writes the results file with what was typed; with the reference text
unchanged, a close request ends the program at once, with no question."""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

TYPED = "¿Qué tal? ¡Mañana"


def scenario(program):
    with e2e.Session(program, training=True) as s:
        e2e.identify_and_start(s)
        s.type_text(TYPED)
        s.key("alt+d")
        # The file is written before the message is shown.
        box = s.wait_box("tecleaduras", "the message box 'Detenido por el usuario.'")
        path = s.results_file()
        e2e.expect(os.path.isfile(path), f"no results file {path} when the stop message shows")
        item = e2e.parse_results(open(path, "rb").read())
        hits = e2e.hits_of(TYPED)
        accuracy, accuracy_grade = e2e.accuracy_texts(hits, 0)
        expected = {"dni": e2e.DNI, "name": e2e.NAME, "typed": e2e.typed_item(TYPED),
                    "hits": str(hits), "errors": "0", "accuracy": accuracy,
                    "accgrade": accuracy_grade,
                    "params": "(pnt[4,99;5;10], tmp[05], tcd[100;250;400], exct_mn[92])"}
        for key, value in expected.items():
            e2e.expect(item[key] == value,
                       f"results file item {key}: {item[key]!r}, expected {value!r}")
        s.key("Return", window=box)
        s.wait_gone(box, "the stop message to close")

        code = s.close_and_wait_exit(s.main_window, "the program to end on a close request")
        e2e.expect(code == 0, f"the program ended with exit code {code}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
