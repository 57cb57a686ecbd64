# SPDX-License-Identifier: GPL-3.0-or-later
"""Exam mode from end to end: a candidate identifies, starts with Alt+I and types
the whole exam text with a few wrong keys, the accented letters through the dead
key and ñ, ¿, ¡ and @ from their own keys; "Texto completado" is confirmed and the
results file holds the typed text, the counters and the items around them."""

import datetime
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

# What the candidate does: ("ok", text) types text correctly, ("wrong", keys) presses
# keys the text does not ask for. The first wrong key comes before any correct one
# and is not counted; the others make four runs of wrong keys, one of them two
# keys long and one an accented letter composed with the dead key.
PLAN = [
    ("wrong", ["x"]),
    ("ok", "¿Qu"),
    ("wrong", ["dead_acute", "o"]),
    ("ok", "é tal? ¡Mañana llegará Íñigo!\n"),
    ("ok", "Escriba"),
    ("wrong", ["b", "n"]),
    ("ok", " a ana.perez@correo.es hoy."),
    ("wrong", ["space"]),
    ("ok", "\nPedido 2026"),
    ("wrong", ["7"]),
    ("ok", ": 15 cajas, 340 euros."),
]
ERRORS = 4


def scenario(program):
    typed = "".join(t for kind, t in PLAN if kind == "ok").replace("\n", "\r\n")
    assert typed == e2e.EXAM_TEXT
    with e2e.Session(program) as s:
        e2e.identify_and_start(s)
        for kind, what in PLAN:
            if kind == "ok":
                s.type_text(what)
            else:
                s.key(*what)
        e2e.confirm_end(s, "Texto completado")

        path = s.results_file()
        e2e.expect(os.path.isfile(path), f"no results file {path}")
        data = open(path, "rb").read()
        item = e2e.parse_results(data)
        hits = e2e.hits_of(e2e.EXAM_TEXT)
        accuracy, accuracy_grade = e2e.accuracy_texts(hits, ERRORS)
        expected = {
            "title": e2e.TITLE,
            "dni": e2e.DNI,
            "name": e2e.NAME,
            "hits": str(hits),
            "errors": str(ERRORS),
            "accuracy": accuracy,
            "accgrade": accuracy_grade,
            "typed": e2e.typed_item(e2e.EXAM_TEXT),
            "params": "(pnt[4,99;5;10], tmp[05], tcd[100;250;400], exct_mn[92])",
            "signed": e2e.NAME,
        }
        for key, value in expected.items():
            e2e.expect(item[key] == value,
                       f"results file item {key}: {item[key]!r}, expected {value!r}")
        # The typed text arrives in the file byte for byte in Windows-1252.
        e2e.expect(e2e.EXAM_TEXT.encode("cp1252") + b"\r\n\r\n" in data,
                   "the typed text is not in the file as Windows-1252 bytes")
        speed = float(item["speed"].replace(".", "").replace(",", "."))
        grade = float(item["accgrade"].replace(".", "").replace(",", "."))
        if speed >= 5 and grade >= 5:
            e2e.expect(item["final"] != "0,00", "a final grade of 0,00 with both grades passed")
        else:
            e2e.expect(item["final"] == "0,00", f"final grade {item['final']}, expected 0,00")
        years = {str(datetime.date.today().year), str((datetime.date.today()
                                                      - datetime.timedelta(days=1)).year)}
        e2e.expect(any(y in item["date"] for y in years), f"date {item['date']!r}")
        # One test per run in exam mode: the window stays, and its output is clean.
        s.check_program_alive()
        e2e.expect("runtime error" not in s.program_output()
                   and "AddressSanitizer" not in s.program_output(),
                   "the program reported a sanitizer error")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
