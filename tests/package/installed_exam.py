# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed program takes a short exam from end to end with its settings in
/etc/tecleaduras/ (no --ajustes) or in a folder named with --ajustes: the exam text
is found beside those settings, the whole text is typed, "Texto completado" is
confirmed and the results file lies where those settings say.

    installed_exam.py /usr/bin/tecleaduras etc|ajustes
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e  # noqa: E402

SYSTEM_SETTINGS = "/etc/tecleaduras/Tecleaduras.ini"


def scenario(program, where):
    if where == "etc":
        settings, args = SYSTEM_SETTINGS, []
    else:
        # A folder of the session's own that no rule would find by itself.
        settings = os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                f"tecleaduras-aula-{os.getpid()}", "Tecleaduras.ini")
        args = ["--ajustes", settings]
    with e2e.Session(program, settings_file=settings, args=args) as s:
        e2e.identify_and_start(s)
        s.type_text(e2e.EXAM_TEXT)
        e2e.confirm_end(s, "Texto completado")
        path = s.results_file()
        e2e.expect(os.path.isfile(path), f"no results file {path}")
        item = e2e.parse_results(open(path, "rb").read())
        for key, value in {"dni": e2e.DNI, "title": e2e.TITLE, "errors": "0",
                           "hits": str(e2e.hits_of(e2e.EXAM_TEXT)),
                           "typed": e2e.typed_item(e2e.EXAM_TEXT)}.items():
            e2e.expect(item[key] == value,
                       f"results file item {key}: {item[key]!r}, expected {value!r}")
        s.check_program_alive()


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[2] not in ("etc", "ajustes"):
        print(f"usage: {sys.argv[0]} PATH-TO-tecleaduras etc|ajustes", file=sys.stderr)
        sys.exit(2)
    where = sys.argv.pop()
    sys.exit(e2e.main(lambda program: scenario(program, where)))
