# SPDX-License-Identifier: GPL-3.0-or-later
"""Training statistics. A training test is typed with the same wrong key ("l") pressed
twice each time an "ñ" is due: the statistics window (Ctrl+T) names "ñ" first among
the mistyped characters and colours its key the strongest on the keyboard. After a
restart of the program the history holds that test. An exam keeps no statistics: no
history database is created and Ctrl+E opens nothing."""

import os
import re
import shutil
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

LOG = {"QT_LOGGING_RULES": "tecleaduras.estadisticas.info=true"}
STATS_TITLE = "Estadísticas de entrenamiento"
TYPED = "¿Qué tal? ¡Mañana llegará Íñigo!"


def keys_with_mistakes(text):
    keys = []
    for ch in text:
        if ch == "ñ":
            keys += ["l", "l"]
        keys += e2e.keys_for(ch)
    return keys


def history_files(home):
    found = []
    for root, _, files in os.walk(home):
        found += [os.path.join(root, f) for f in files if f.startswith("historial.sqlite")]
    return found


def wait_log(s, pattern, what):
    def seen():
        return re.search(pattern, s.program_output())
    s.wait_until(seen, what)
    return seen()


def scenario(program):
    with e2e.Session(program, training=True, env=LOG) as s:
        e2e.identify_and_start(s)
        for name in keys_with_mistakes(TYPED):
            s.key(name)
        s.key("alt+d")
        box = s.wait_box("tecleaduras", "the message box 'Detenido por el usuario.'")
        s.key("Return", window=box)
        s.wait_gone(box, "the stop message to close")
        r = e2e.parse_results(open(s.results_file(), "rb").read())
        e2e.expect(r["errors"] == "2", f"{r['errors']} errors, expected 2 (one per run)")

        s.activate(s.main_window)
        s.key("ctrl+t")
        stats = s.wait_window(STATS_TITLE, "the statistics window after Ctrl+T")
        m = wait_log(s, r"estadisticas: mas fallado=(\S*) veces=(\d+) tecla mas intensa=(\S*) "
                        r"color=(\S*)", "the statistics shown")
        e2e.expect(m.group(1) == "ñ" and m.group(2) == "4",
                   f"most mistyped {m.group(1)!r} {m.group(2)} times, expected 'ñ' 4 times")
        e2e.expect("ñ" in m.group(3).lower() or "ntilde" in m.group(3).lower(),
                   f"the strongest key is {m.group(3)!r}, not the key of ñ")
        e2e.expect(m.group(4).lower() not in ("", "#ffffff"), f"its colour {m.group(4)}")
        wait_log(s, r"historial: pruebas=1", "the history with the test just typed")
        keep = os.environ.get("TECLEADURAS_E2E_SHOTS")
        if keep:  # for a person to look at: the window once it has painted
            time.sleep(1)
            shutil.copy(s.screenshot(), os.path.join(keep, "estadisticas.png"))
        s.key("alt+F4", window=stats)
        s.wait_gone(stats, "the statistics window to close")
        e2e.expect(s.close_and_wait_exit(s.main_window, "the program to end") == 0,
                   "the program did not end on a close request")
        e2e.expect(len(history_files(s.env["HOME"])) >= 1, "no history database in training")

        # After a restart the history still holds the test, under the same D.N.I.; the
        # shortcut works from the D.N.I. box too.
        s.start_program()
        s.type_text(e2e.DNI)
        s.key("ctrl+t")
        stats = s.wait_window(STATS_TITLE, "the statistics window after the restart")
        s.wait_until(lambda: s.program_output().count("historial: pruebas=1") >= 2,
                     "the history after the restart to hold the test")
        s.key("alt+F4", window=stats)
        s.wait_gone(stats, "the statistics window to close")

    with e2e.Session(program, password=e2e.PASSWORD, env=LOG) as s:
        e2e.identify_and_start(s)
        s.type_text(e2e.EXAM_TEXT)
        e2e.confirm_end(s, "Texto completado")
        s.activate(s.main_window)
        s.key("ctrl+t")
        time.sleep(1)  # time enough for a window to come up, were there one
        e2e.expect(s.find_window(STATS_TITLE) is None, "a statistics window in exam mode")
        e2e.expect("estadisticas:" not in s.program_output(), "statistics shown in exam mode")
        e2e.expect(history_files(s.env["HOME"]) == [], "a history database in exam mode")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
