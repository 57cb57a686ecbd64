# SPDX-License-Identifier: GPL-3.0-or-later
"""The review of a test from its journal, in the real program: `tecleaduras --revisar`
on a journal written by the core's writer (a test typed to its end with one wrong
key). Space plays it; the typing box fills; the program reports the end of the
playback with the test's own figures (42 hits, 1 error, 6 s, 41 characters), writes
nothing beside the journal and ends with status 0 when its window is closed. A
journal with one edited line is refused with a message box, and status 1."""

import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

JOURNAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "revision",
                       "EXAMEN-12345678Z.diario")
TITLE = r"^Revisión de la prueba — Ana Pérez \(12345678Z\)$"
END = "reproducción terminada: 42 aciertos, 1 errores, 6 s, 41 caracteres escritos"
# The typing box: the lower part of the left column.
TYPING_BOX = (0.02, 0.62, 0.60, 0.85)


def scenario(program):
    folder = tempfile.mkdtemp(prefix="tecleaduras-revision-")
    try:
        journal = os.path.join(folder, os.path.basename(JOURNAL))
        shutil.copy(JOURNAL, journal)
        with e2e.Session(program, args=["--revisar", journal], title=TITLE,
                         env={"QT_LOGGING_RULES": "tecleaduras.revision.info=true"}) as s:
            window = s.main_window
            empty = s.region(window, *TYPING_BOX)
            s.key("space", window=window)
            s.wait_until(lambda: END in s.program_output(), "the end of the playback")
            e2e.expect(s.region(window, *TYPING_BOX) != empty,
                       "the typing box is still empty after the playback")
            s.check_program_alive()
            code = s.close_and_wait_exit(window, "the program to end when the review is closed")
            e2e.expect(code == 0, f"the review ended with status {code}")
            e2e.expect("ERROR: AddressSanitizer" not in s.program_output(),
                       "the sanitizer reported an error")
        e2e.expect(os.listdir(folder) == [os.path.basename(JOURNAL)],
                   f"the review wrote beside the journal: {os.listdir(folder)}")

        data = open(JOURNAL, "rb").read().replace(b"codigo=99", b"codigo=98", 1)
        with open(journal, "wb") as f:
            f.write(data)
        with e2e.Session(program, args=["--revisar", journal], title="^tecleaduras$") as s:
            s.key("Return", window=s.main_window)
            code = s.wait_exit("the program to end after the message")
            e2e.expect(code == 1, f"a broken journal ended with status {code}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
