# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys held with Ctrl alone or Alt alone, pressed on the Spanish key map: X11 gives
Alt+e the text "e" and Ctrl+1 the text "1", yet they type nothing; Ctrl+M gives a
carriage return and Ctrl+V the character 22, and both are wrong keys. With Super
held a letter or a digit types nothing either, even the one the text expects. The
at sign, typed with AltGr, is judged like any key. The results file shows the whole
text typed, its hits, and one error for each of the two runs of wrong keys."""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

LINE_ONE, LINE_TWO, LINE_THREE = e2e.EXAM_LINES


def scenario(program):
    with e2e.Session(program) as s:
        e2e.expect(s.spanish_keymap, "the Spanish key map did not load")
        e2e.identify_and_start(s)
        s.type_text(LINE_ONE)
        s.key("ctrl+m")  # a carriage return, but no Enter: wrong (first run)
        s.type_text("\n")
        cut_a = LINE_TWO.index("a a")
        cut = LINE_TWO.index("erez")
        s.type_text(LINE_TWO[:cut_a])
        s.key("super+a", "super+shift+a")  # the "a" that comes next, with Super: nothing
        s.type_text(LINE_TWO[cut_a:cut])
        s.key("alt+e", "alt+shift+e")  # "e" and "E" with Alt held: nothing typed
        s.type_text(LINE_TWO[cut:] + "\n")  # the at sign comes with AltGr+2
        cut = LINE_THREE.index("2026")
        s.type_text(LINE_THREE[:cut])
        s.key("alt+2", "super+2")
        cut2 = LINE_THREE.index("15")
        s.type_text(LINE_THREE[cut:cut2])
        s.key("ctrl+1", "alt+1")
        s.type_text(LINE_THREE[cut2:-1])
        s.key("ctrl+v")  # 22: wrong (second run)
        s.type_text(LINE_THREE[-1:])
        e2e.confirm_end(s, "Texto completado")

        item = e2e.parse_results(open(s.results_file(), "rb").read())
        e2e.expect(item["typed"] == e2e.typed_item(e2e.EXAM_TEXT),
                   f"typed text {item['typed']!r}, expected {e2e.typed_item(e2e.EXAM_TEXT)!r}")
        e2e.expect(item["hits"] == str(e2e.hits_of(e2e.EXAM_TEXT)),
                   f"hits {item['hits']}, expected {e2e.hits_of(e2e.EXAM_TEXT)}")
        e2e.expect(item["errors"] == "2", f"errors {item['errors']}, expected 2")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
