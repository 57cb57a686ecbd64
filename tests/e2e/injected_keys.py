# SPDX-License-Identifier: GPL-3.0-or-later
"""Keys that no hand typed, in the real program: xdotool types through the X server's
XTEST device, as every injection tool does. The exam text typed key by key at a
hand's uneven pace is recorded in the journal as injected, and the journal tool's
`mostrar` and `verificar` say so; the same text at 1 ms a key is also found for its
rhythm. The grade is the rules' own: the results file still agrees with the journal."""

import os
import random
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402


def journal_tool(program, s, *args):
    tool = os.path.join(os.path.dirname(os.path.abspath(program)), "tecleaduras-diario")
    out = subprocess.run([tool, *args], env=s.env, capture_output=True, text=True,
                         timeout=e2e.WAIT)
    return out.returncode, out.stdout + out.stderr


def typed_test(program, type_keys, check):
    with e2e.Session(program) as s:
        e2e.identify_and_start(s)
        type_keys(s, e2e.keys_for(e2e.EXAM_TEXT))
        e2e.confirm_end(s, "Texto completado")
        results = s.results_file()
        journal = results[:-len(".txt")] + ".diario"
        lines = [line for line in open(journal, encoding="utf-8").read().splitlines()
                 if line.startswith("tecla\t")]
        e2e.expect(lines and all("\torigen=inyectada\t" in line for line in lines),
                   f"keys not recorded as injected: {lines[:3]}")
        code, shown = journal_tool(program, s, "mostrar", journal)
        e2e.expect(code == 0, f"mostrar ended with {code}: {shown}")
        code, verified = journal_tool(program, s, "verificar", results)
        e2e.expect(code == 0, f"verificar ended with {code}: {verified}")
        for what, out in (("mostrar", shown), ("verificar", verified)):
            e2e.expect(f"{len(lines)} teclas inyectadas por un programa" in out,
                       f"{what} does not count the injected keys: {out}")
        check(shown)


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
        for word in ("pulsaciones por minuto sostenida", "demasiado regulares", "teclas seguidas"):
            e2e.expect(word not in shown, f"a hand's pace found for its rhythm: {shown}")

    def rhythm(shown):
        e2e.expect("teclas seguidas a menos de 5 ms" in shown
                   or "demasiado regulares" in shown,
                   f"1 ms a key not found for its rhythm: {shown}")

    typed_test(program, at_hand_pace, no_rhythm)
    typed_test(program, at_one_ms, rhythm)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
