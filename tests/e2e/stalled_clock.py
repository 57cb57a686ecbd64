# SPDX-License-Identifier: GPL-3.0-or-later
"""A stalled program gives no free time: after the first words the program is
stopped (SIGSTOP) while the rest of the text is typed into its queue, and goes on
(SIGCONT) after STALL seconds. The results file's exact keystrokes per minute show
that the test lasted at least those seconds, not only the ticks the program got."""

import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

STALL = 12  # seconds
# The first line is typed while the program runs; the rest, queued while it is
# stopped, needs no dead key (a composed letter is put together by the program).
FIRST = e2e.EXAM_LINES[0] + "\r\n"


def counted_seconds(item):
    """The seconds behind the exact keystrokes per minute of a test without errors."""
    rate = float(item["rate"].replace(".", "").replace(",", "."))
    e2e.expect(rate > 0, f"exact keystrokes per minute {item['rate']}")
    return int(item["hits"]) * 60 / rate


def scenario(program):
    with e2e.Session(program) as s:
        e2e.identify_and_start(s)
        s.type_text(FIRST)
        os.kill(s.app.pid, signal.SIGSTOP)
        try:
            stopped = time.monotonic()
            s.type_text(e2e.EXAM_TEXT[len(FIRST):])
            time.sleep(max(0.0, STALL - (time.monotonic() - stopped)))
        finally:
            os.kill(s.app.pid, signal.SIGCONT)
        e2e.confirm_end(s, "Texto completado")

        item = e2e.parse_results(open(s.results_file(), "rb").read())
        e2e.expect(item["typed"] == e2e.typed_item(e2e.EXAM_TEXT),
                   f"typed text {item['typed']!r}")
        e2e.expect(item["errors"] == "0", f"errors {item['errors']}, expected 0")
        seconds = counted_seconds(item)
        e2e.expect(re.fullmatch(r"[\d.]+,\d\d", item["rate"]) is not None,
                   f"rate {item['rate']!r}")
        e2e.expect(seconds >= STALL - 0.5,
                   f"the test counted {seconds:.1f} s, but lasted more than {STALL} s "
                   f"(exact keystrokes per minute {item['rate']})")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
