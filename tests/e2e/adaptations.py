# SPDX-License-Identifier: GPL-3.0-or-later
"""Adaptations granted by the tribunal, from end to end, with the keyboard alone, in
exam mode with a limit of 1 minute. A first candidate's administrator types a wrong
password: the refusal shows, no adaptation box opens, and the test (typed to the end)
is prepared and written with the 1-minute limit and no adaptation. A second candidate
is granted 5 extra minutes and text at 150 %: the test does not end at 1 minute, it
ends by time at 6; the results file states tmp[06] and the rate per minute over 6
minutes, the journal verifies and its account names the adaptation, and the tribunal's
record (CSV and PDF) shows it for the second candidate alone, with no other problem
than the keys xdotool typed."""

import csv
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

# Six minutes of test, two program runs and the record: more than the harness's
# usual alarm (ctest's TIMEOUT for this scenario is above it).
e2e.SCENARIO_DEADLINE = 600

REFUSED_DNI = "11111111H"
REFUSED_NAME = "Luis Gil"
GRANTED = "prórroga de 5 min (límite de 1 a 6 min); texto al 150 %"
BOX = "Adaptaciones del candidato"
TYPED = e2e.EXAM_LINES[0]
SHOTS = "/work/shots30"
INSIDE = (0.05, 0.05, 0.95, 0.95)  # a box's inside, black until it is drawn


def keep(s, name, window=None):
    """A screenshot in $E2E_SCREENSHOTS (when set) and in SHOTS (when it exists)."""
    s.keep_screenshot(name, window)
    if os.path.isdir(SHOTS):
        shutil.copy(s.screenshot(window), os.path.join(SHOTS, name + ".png"))


def identify(s, dni, name):
    s.activate(s.main_window)
    s.type_text(dni)
    s.key("Return")
    s.type_text(name)


def ask_adaptations(s, password):
    """Alt+C, then the administration password and Enter."""
    s.key("alt+c", window=s.main_window)
    box = s.wait_box("tecleaduras", "the password box of the adaptations")
    s.type_text(password)
    s.key("Return")
    s.wait_gone(box, "the password box to close")
    return box


def start(s):
    """Alt+I; the test has started once the exam text shows in the reference view."""
    s.activate(s.main_window)
    blank = s.region(s.main_window, *e2e.REFERENCE_VIEW)
    s.key("alt+i")
    s.wait_region_change(s.main_window, e2e.REFERENCE_VIEW, blank,
                         "the exam text to show in the reference view after Alt+I")


def account(s, dni):
    """What `tecleaduras-diario mostrar` tells of a test's journal."""
    tool = os.path.join(os.path.dirname(s.program), "tecleaduras-diario")
    journal = s.results_file(dni)[:-4] + ".diario"
    out = s.run([tool, "mostrar", journal])
    return out.stdout


def refused(s):
    """A wrong password grants nothing: the test runs with the settings' limit."""
    identify(s, REFUSED_DNI, REFUSED_NAME)
    password_box = ask_adaptations(s, "Clave equivocada")
    refusal = s.wait_box("tecleaduras", "the refusal of the wrong password")
    e2e.expect(refusal != password_box, "no refusal after the wrong password")
    s.wait_until(lambda: any(s.region(refusal, *INSIDE)), "the refusal to be drawn")
    keep(s, "adaptaciones-rechazo", refusal)
    s.key("Return", window=refusal)
    s.wait_gone(refusal, "the refusal to close")
    e2e.expect(s.find_window("^" + BOX + "$") is None,
               "the adaptation box opened after a wrong password")

    start(s)
    s.type_text(e2e.EXAM_TEXT)
    e2e.confirm_end(s, "Texto completado")
    path = s.results_file(REFUSED_DNI)
    s.wait_until(lambda: os.path.isfile(path), f"the results file {path}")
    item = e2e.parse_results(open(path, "rb").read())
    e2e.expect(", tmp[01]," in item["params"], f"the refused test's rules: {item['params']}")
    said = account(s, REFUSED_DNI)
    e2e.expect("; 1 min;" in said and "Adaptación" not in said,
               f"the refused test's journal:\n{said}")
    os.killpg(s.app.pid, signal.SIGKILL)
    s.app.wait()


def granted(s):
    """5 extra minutes and text at 150 %, all by keyboard; the test ends by time at 6."""
    s.start_program()
    identify(s, e2e.DNI, e2e.NAME)
    before = s.region(s.main_window, 0, 0, 1, 1)
    ask_adaptations(s, e2e.PASSWORD)
    box = s.wait_box(BOX, "the adaptation box")
    s.wait_until(lambda: any(s.region(box, *INSIDE)), "the adaptation box to be drawn")
    keep(s, "adaptaciones-caja", box)
    # The extra time's spin box has the focus; Tab, Tab passes the unit to the size.
    s.key("ctrl+a", "5", "Tab", "Tab", "ctrl+a", "1", "5", "0", window=box)
    s.key("Return")
    s.wait_gone(box, "the adaptation box to close on Enter")
    s.wait_region_change(s.main_window, (0, 0, 1, 1), before,
                         "the main window to show the adaptation")
    keep(s, "adaptaciones-concedida")

    start(s)
    first_key = time.monotonic()
    s.type_text(TYPED)
    keep(s, "adaptaciones-examen")
    # Not at 1 minute, nor at any time before 6: no box comes while the clock runs.
    while time.monotonic() < first_key + 6 * 60 - 15:
        s.check_program_alive()
        e2e.expect(s.find_window("^tecleaduras$") is None,
                   f"a box came after {time.monotonic() - first_key:.0f} s of a 6-minute test")
        time.sleep(2)
    end = s.wait_until(lambda: s.find_window("^tecleaduras$"), "the end of the time at 6 minutes",
                       timeout=first_key + 6 * 60 + 45 - time.monotonic())
    s.key("Return", window=end)
    s.wait_gone(end, "the box «Finalizó el tiempo» to close")

    path = s.results_file()
    s.wait_until(lambda: os.path.isfile(path), f"the results file {path}")
    item = e2e.parse_results(open(path, "rb").read())
    e2e.expect(", tmp[06]," in item["params"], f"the adapted test's rules: {item['params']}")
    hits = e2e.hits_of(TYPED)
    e2e.expect(item["hits"] == str(hits) and item["errors"] == "0"
               and item["rate"] == e2e.es_number(hits / 6),
               f"the adapted test's figures (rate over 6 minutes): {item}")
    said = account(s, e2e.DNI)
    for needle in ("; 6 min;", "Adaptación concedida por el tribunal: " + GRANTED,
                   "fin (tiempo) a los 360 s"):
        e2e.expect(needle in said, f"the journal's account lacks {needle!r}:\n{said}")


def record(s):
    """The record names the adaptation of the second candidate alone."""
    tool = os.path.join(os.path.dirname(s.program), "tecleaduras-acta")
    out = os.path.join(s.tmp, "acta")
    os.makedirs(out)
    csv_path, pdf_path = os.path.join(out, "acta.csv"), os.path.join(out, "acta.pdf")
    result = subprocess.run([tool, s.results_dir, "--csv", csv_path, "--pdf", pdf_path],
                            env=s.env, capture_output=True, text=True, timeout=e2e.WAIT)
    said = result.stdout + result.stderr
    e2e.expect(e2e.record_found_only_injected_keys(result.returncode, said),
               f"the record (exit {result.returncode}):\n{said}")
    e2e.expect(f"Adaptación concedida: D.N.I. {e2e.DNI}, {e2e.NAME}: {GRANTED}." in said,
               f"the record does not name the adaptation:\n{said}")

    with open(csv_path, encoding="utf-8-sig", newline="") as f:
        rows = {r["D.N.I."]: r for r in csv.DictReader(f, delimiter=";")}
    e2e.expect(sorted(rows) == sorted([e2e.DNI, REFUSED_DNI]), f"the CSV's rows: {rows}")
    e2e.expect(rows[e2e.DNI]["Adaptación"] == GRANTED and rows[REFUSED_DNI]["Adaptación"] == "",
               f"the CSV's adaptation column: {rows}")

    flat = " ".join(s.pdf_text(pdf_path).split())
    for needle in ("Pruebas hechas con una adaptación concedida por el tribunal "
                   "(prórroga, texto mayor, alto contraste): 1;",
                   "Anexo: adaptaciones concedidas por el tribunal (1)",
                   f"D.N.I. {e2e.DNI}, {e2e.NAME} (", f"): {GRANTED}."):
        e2e.expect(needle in flat, f"the PDF's text lacks {needle!r}:\n{flat[:3000]}")
    e2e.expect(REFUSED_NAME + " (" not in flat, "the PDF's annex names the refused candidate")


def scenario(program):
    with e2e.Session(program, settings=["tiempo=1"]) as s:
        refused(s)
        granted(s)
        record(s)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
