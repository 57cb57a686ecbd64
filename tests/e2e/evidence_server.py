# SPDX-License-Identifier: GPL-3.0-or-later
"""Three workstations and the evidence server: a throwaway PostgreSQL prepared by
`tecleaduras-acta --preparar-servidor`, three copies of the real program, each with its
own workstation role in its settings. The first candidate types the exam while the
server is stopped in the middle of the test and started again; the second types hers
with the server up; the third workstation trusts an authority that did not sign the
server's certificate. On the server, each of the first two journals arrives whole, once,
in order and byte for byte, with its results file; the third sends nothing, its test
goes on to its results file, and the administrator is told why."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "server"))
import e2e  # noqa: E402
import throwaway_server  # noqa: E402

LOG_RULES = {"QT_LOGGING_RULES": "tecleaduras.mensajes.info=true"}
SECOND_DNI, THIRD_DNI = "00000000T", "00000001R"


def log_of(s, name):
    with open(s.logs[name], "rb") as f:
        return f.read().decode("utf-8", "replace")


def server_journal(server, role):
    """The journal lines the server holds for `role`, in order; None when a line
    number is missing or repeated."""
    rows = server.admin_sql("SELECT line_number, encode(content, 'hex') FROM "
                            f"tecleaduras.journal_lines WHERE workstation = '{role}' "
                            "ORDER BY line_number").split()
    lines = []
    for expected, row in enumerate(rows, start=1):
        number, content = row.split("|")
        if int(number) != expected:
            return None
        lines.append(bytes.fromhex(content))
    return b"".join(lines)


def server_results(server, role):
    return [bytes.fromhex(r) for r in server.admin_sql(
        "SELECT encode(content, 'hex') FROM tecleaduras.results_files "
        f"WHERE workstation = '{role}'").split()]


def start_workstation(s, name, conninfo):
    """Another copy of the program with its own settings (the first's, but for the
    server's connection); its window's id."""
    with open(os.path.join(s.stage, "Tecleaduras.ini"), "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    lines = [f"servidor={conninfo}" if l.startswith("servidor=") else l for l in lines]
    ini = os.path.join(s.stage, f"{name}.ini")
    with open(ini, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1252"))
    known = {wid for wid, _, _ in s.windows()}
    s._spawn(name, [os.path.join(s.stage, "tecleaduras"), "--ajustes", ini], cwd=s.stage)
    return s.wait_until(
        lambda: next((wid for wid, title, popup in s.windows()
                      if not popup and wid not in known
                      and title.startswith("Examen de mecanograf")), None),
        f"the window of {name}")


def type_exam(s, window, dni):
    s.main_window = window
    e2e.identify_and_start(s, dni=dni)
    s.type_text(e2e.EXAM_TEXT)
    e2e.confirm_end(s, "Texto completado")


def scenario(program):
    tools = os.path.dirname(os.path.abspath(program))
    with throwaway_server.Server() as server:
        out = subprocess.run([os.path.join(tools, "tecleaduras-acta"), "--preparar-servidor",
                              server.admin_conninfo()], capture_output=True, text=True,
                             timeout=e2e.WAIT)
        e2e.expect(out.returncode == 0, f"--preparar-servidor: {out.stdout}{out.stderr}")
        for role in ("puesto1", "puesto2", "puesto3"):
            server.add_role(role, "tecleaduras_puesto")
        first = server.conninfo("puesto1")

        with e2e.Session(program, env=LOG_RULES, settings=[f"servidor={first}"]) as s:
            # The first candidate; the server goes away in the middle and comes back.
            e2e.identify_and_start(s)
            s.type_text(e2e.EXAM_LINES[0] + "\n")
            server.stop()
            s.type_text(e2e.EXAM_LINES[1] + "\n")
            s.wait_until(lambda: "Servidor de actas: No se puede conectar"
                         in log_of(s, "tecleaduras")
                         or "Servidor de actas: El servidor no aceptó"
                         in log_of(s, "tecleaduras"),
                         "the first workstation to find the server gone")
            server.start()
            s.type_text(e2e.EXAM_LINES[2])
            e2e.confirm_end(s, "Texto completado")
            main = s.main_window

            second = start_workstation(s, "puesto2", server.conninfo("puesto2"))
            type_exam(s, second, SECOND_DNI)
            third = start_workstation(s, "puesto3",
                                      server.conninfo("puesto3", ca=server.other_ca))
            type_exam(s, third, THIRD_DNI)
            s.main_window = main

            for role, dni in (("puesto1", e2e.DNI), ("puesto2", SECOND_DNI)):
                path = s.results_file(dni)
                with open(path[:-4] + ".diario", "rb") as f:
                    journal = f.read()
                with open(path, "rb") as f:
                    results = f.read()
                s.wait_until(lambda r=role, j=journal: server_journal(server, r) == j,
                             f"{role}'s journal on the server, whole and in order")
                e2e.expect(server_results(server, role) == [results],
                           f"{role}'s results file on the server")

            said = log_of(s, "puesto3")
            e2e.expect("certificate verify failed" in said,
                       f"the third workstation did not say why: {said[-2000:]}")
            e2e.expect(os.path.isfile(s.results_file(THIRD_DNI)),
                       "the third workstation's test did not reach its results file")
            e2e.expect(server_journal(server, "puesto3") == b"",
                       "a workstation that cannot check the server sent it something")
            for name in ("tecleaduras", "puesto2", "puesto3"):
                e2e.expect("AddressSanitizer" not in log_of(s, name)
                           and "runtime error" not in log_of(s, name),
                           f"{name} reported a sanitizer error")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
