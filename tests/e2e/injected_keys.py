# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys that no hand typed, in the real program: xdotool types through the X server's
XTEST device, as every injection tool does. The exam text typed key by key at a
hand's uneven pace is recorded in the journal as injected, and the journal tool's
`mostrar` and `verificar` say so; the window says nothing of it to the candidate, and
shows its line only once the administration password has been given; the review
marks it and the record counts it. The same text at 1 ms a key is also found for its
rhythm. The grade is the rules' own: the results file still agrees with the journal."""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

TRIBUNAL = "Para el tribunal: en la última prueba hay teclas que ninguna mano escribió"
REVIEW_TITLE = r"^Revisión de la prueba — María Núñez \(12345678Z\)$"


def tool(program, env, name, *args):
    path = os.path.join(os.path.dirname(os.path.abspath(program)), name)
    out = subprocess.run([path, *args], env=env, capture_output=True, text=True,
                         timeout=e2e.WAIT)
    return out.returncode, out.stdout + out.stderr


def typed_test(program, type_keys, check, keep=None):
    """Types the exam text with `type_keys`, checks the journal and its tool, then
    `check(mostrar's output)`; copies the results file and journal into `keep`."""
    with e2e.Session(program, env={"QT_LOGGING_RULES": "tecleaduras.tribunal.info=true"}) as s:
        e2e.identify_and_start(s)
        type_keys(s, e2e.keys_for(e2e.EXAM_TEXT))
        e2e.confirm_end(s, "Texto completado")
        results = s.results_file()
        journal = results[:-len(".txt")] + ".diario"
        lines = [line for line in open(journal, encoding="utf-8").read().splitlines()
                 if line.startswith("tecla\t")]
        e2e.expect(lines and all("\torigen=inyectada\t" in line for line in lines),
                   f"keys not recorded as injected: {lines[:3]}")
        code, shown = tool(program, s.env, "tecleaduras-diario", "mostrar", journal)
        e2e.expect(code == 0, f"mostrar ended with {code}: {shown}")
        code, verified = tool(program, s.env, "tecleaduras-diario", "verificar", results)
        e2e.expect(code == 0, f"verificar ended with {code}: {verified}")
        for what, out in (("mostrar", shown), ("verificar", verified)):
            e2e.expect(f"{len(lines)} teclas inyectadas por un programa" in out,
                       f"{what} does not count the injected keys: {out}")
        check(shown)
        if keep is None:
            return
        # The candidate's window says nothing; the administrator's password shows the line.
        e2e.expect(TRIBUNAL not in s.program_output(), "the tribunal's line shown to the candidate")
        box = e2e.close_request(s)
        s.type_text(e2e.PASSWORD)
        s.key("Return")
        s.wait_gone(box, "the password box to close")
        s.wait_until(lambda: TRIBUNAL in s.program_output(), "the tribunal's line")
        s.keep_screenshot("teclas-sin-mano-tribunal")
        shutil.copy(results, keep)
        shutil.copy(journal, keep)


def at_hand_pace(s, keys):
    # One xdotool call per key, at 150 to 450 ms: a hand's uneven pace.
    rng = random.Random(28)
    for name in keys:
        s.key(name)
        time.sleep(rng.uniform(0.15, 0.45))


def at_one_ms(s, keys):
    s.run(["xdotool", "key", "--delay", "1", *keys])


def scenario(program):
    def no_rhythm(shown):
        for word in ("pulsaciones por minuto sostenida", "demasiado regulares", "en ráfagas"):
            e2e.expect(word not in shown, f"a hand's pace found for its rhythm: {shown}")

    def rhythm(shown):
        e2e.expect("en ráfagas de 8 o más a menos de 5 ms" in shown
                   or "demasiado regulares" in shown,
                   f"1 ms a key not found for its rhythm: {shown}")

    room = tempfile.mkdtemp(prefix="tecleaduras-sin-mano-")
    out = tempfile.mkdtemp(prefix="tecleaduras-acta-")
    try:
        typed_test(program, at_hand_pace, no_rhythm, keep=room)
        typed_test(program, at_one_ms, rhythm)

        # The review says it and marks the span under its time slider.
        journal = os.path.join(room, f"EXAMEN-{e2e.DNI}.diario")
        with e2e.Session(program, args=["--revisar", journal], title=REVIEW_TITLE,
                         env={"QT_LOGGING_RULES": "tecleaduras.revision.info=true"}) as s:
            s.wait_until(lambda: "teclas inyectadas por un programa" in s.program_output(),
                         "the review's findings")
            s.keep_screenshot("teclas-sin-mano-revision")
            s.close_and_wait_exit(s.main_window, "the review to end")

        # The record: a column, an annex entry, a count on the first page, and status 1.
        pdf = os.path.join(out, "acta.pdf")
        code, said = tool(program, dict(os.environ, LC_ALL="es_ES.UTF-8"), "tecleaduras-acta",
                          room, "--pdf", pdf, "--csv", os.path.join(out, "acta.csv"))
        e2e.expect(code == 1, f"the record ended with {code}: {said}")
        e2e.expect("Teclas que ninguna mano escribió: «" in said, f"no annex entry: {said}")
        first = subprocess.run(["pdftotext", "-enc", "UTF-8", "-l", "1", pdf, "-"],
                               capture_output=True, text=True, timeout=e2e.WAIT).stdout
        e2e.expect("programa o a un ritmo imposible): 1." in " ".join(first.split()),
                   f"no count on the record's first page: {first}")
        table = open(os.path.join(out, "acta.csv"), encoding="utf-8-sig").read()
        e2e.expect(" teclas inyectadas;" in table,
                   f"the record's table does not note the keys: {table}")
        if os.environ.get("E2E_SCREENSHOTS"):
            shutil.copy(pdf, os.path.join(os.environ["E2E_SCREENSHOTS"], "teclas-sin-mano.pdf"))
    finally:
        shutil.rmtree(room, ignore_errors=True)
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
