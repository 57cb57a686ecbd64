# SPDX-License-Identifier: GPL-3.0-or-later
"""Three workstations and the evidence server: a throwaway PostgreSQL prepared by
`tecleaduras-acta --preparar-servidor`, three copies of the real program, each with its
own workstation role in its settings. The first candidate types the exam while the
server is stopped in the middle of the test and started again; the second types hers
with the server up; the third workstation trusts an authority that did not sign the
server's certificate. On the server, each of the first two journals arrives whole, once,
in order and byte for byte, with its results file; the third sends nothing, its test
goes on to its results file (in a folder of its own), and the administrator is told why.
The tribunal's record from the server equals the record from the folder, CSV byte for
byte; once a journal is regenerated in the folder (edited and sealed again, so the
folder alone still agrees with itself), the record from the server names it.

The workstations send as the package sets them up: each program's settings name a
connection (servidor=NAME), whose string lies in a file of root's in the sending
program's folder of connections, and the password files are readable only by root and
the sending program's group; the sending program beside each copy of the program is
the test build's (its connections in the build tree), setgid to that group. The three
programs run on a candidate's account (a number no account of the machine has), which
cannot read the password files."""

import hashlib
import os
import re
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "server"))
import e2e  # noqa: E402
import throwaway_server  # noqa: E402

LOG_RULES = {"QT_LOGGING_RULES": "tecleaduras.mensajes.info=true"}
# Set by CTest: the test build of the sending program and its folder of connections.
SENDER = os.environ.get("TECLEADURAS_ENVIO_PRUEBA", "")
CONNECTIONS = os.environ.get("TECLEADURAS_ENVIO_CONEXIONES", "")
# The sending program's group and the candidate's account: numbers no group or account
# of the machine has.
SENDER_GROUP = 64202
CANDIDATE = 64201
AS_CANDIDATE = ["setpriv", f"--reuid={CANDIDATE}", f"--regid={CANDIDATE}", "--clear-groups",
                "--"]
WORKSTATIONS = ("tecleaduras", "puesto2", "puesto3")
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


def regenerated(journal):
    """The journal with its header's process number changed and every line sealed
    again from the first, as someone who rewrites the whole file would."""
    out, previous = [], bytes(32)
    for line in journal.split(b"\n")[:-1]:
        content = line[:line.rindex(b"\t#")]
        content = re.sub(rb"\tproceso=\d+", b"\tproceso=1", content)
        previous = hashlib.blake2b(previous + content, digest_size=32).digest()
        out.append(content + b"\t#" + previous.hex().encode())
    return b"\n".join(out) + b"\n"


class ServerSession(e2e.Session):
    """A session whose copies of the program run on the candidate's account, with the
    sending program beside them."""

    def _spawn(self, name, args, **kw):
        return super()._spawn(name, AS_CANDIDATE + args if name in WORKSTATIONS else args, **kw)

    def _stage_program(self):
        super()._stage_program()
        # The candidate's own folders, and results folders any workstation may write.
        for folder in (self.env["HOME"], self.env["XDG_RUNTIME_DIR"]):
            os.chown(folder, CANDIDATE, CANDIDATE)
        for folder in (self.results_dir, os.path.join(self.tmp, "resultados-puesto3")):
            os.makedirs(folder)
            os.chmod(folder, 0o1777)
        e2e.expect(not os.statvfs(self.stage).f_flag & os.ST_NOSUID,
                   f"{self.stage} is on a nosuid mount: the sending program gets no group")
        placed = os.path.join(self.stage, "tecleaduras-envio")
        shutil.copy2(SENDER, placed)
        os.chown(placed, 0, SENDER_GROUP)  # before chmod: chown clears setgid
        os.chmod(placed, 0o2755)


def connection(server, role, name, **kw):
    """The connection `name` for `role`, as the board sets it up; its name."""
    passfile = server.add_role(role, "tecleaduras_puesto")
    os.chown(passfile, 0, SENDER_GROUP)
    os.chmod(passfile, 0o640)
    os.makedirs(CONNECTIONS, mode=0o755, exist_ok=True)
    path = os.path.join(CONNECTIONS, f"{name}.conf")
    with open(path, "w") as f:
        f.write(server.conninfo(role, **kw) + "\n")
    os.chmod(path, 0o644)
    return name


def start_workstation(s, name, conninfo, results_dir=None):
    """Another copy of the program with its own settings (the first's, but for the
    server's connection and maybe the results folder); its window's id."""
    with open(os.path.join(s.stage, "Tecleaduras.ini"), "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    lines = [f"servidor={conninfo}" if l.startswith("servidor=") else l for l in lines]
    if results_dir:
        lines = [f"directorio_resultados={results_dir}"
                 if l.startswith("directorio_resultados=") else l for l in lines]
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
        e2e.expect(os.getuid() == 0 and SENDER and CONNECTIONS,
                   "run by CTest as root: the sending program's group needs root")
        first = connection(server, "puesto1", "e2e-puesto1")
        second_name = connection(server, "puesto2", "e2e-puesto2")
        third_name = connection(server, "puesto3", "e2e-puesto3", ca=server.other_ca)
        server.add_role("tribunal1", "tecleaduras_tribunal")
        out = subprocess.run(AS_CANDIDATE + ["cat", os.path.join(server.folder, "puesto1.pgpass")],
                             capture_output=True, timeout=e2e.WAIT)
        e2e.expect(out.returncode != 0 and not out.stdout,
                   "the candidate's account read the password file")

        with ServerSession(program, env=LOG_RULES, settings=[f"servidor={first}"]) as s:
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

            second = start_workstation(s, "puesto2", second_name)
            type_exam(s, second, SECOND_DNI)
            apart = os.path.join(s.tmp, "resultados-puesto3")
            third = start_workstation(s, "puesto3", third_name, apart)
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
                e2e.expect(os.stat(path).st_uid == CANDIDATE,
                           f"{role}'s program did not run on the candidate's account")

            # The administrator's line at the foot of each window, for a person to look at.
            for window, name in ((third, "puesto3-autoridad-ajena"), (main, "puesto1-enviado")):
                s.activate(window)
                s.keep_screenshot(f"servidor-{name}")

            said = log_of(s, "puesto3")
            e2e.expect("certificate verify failed" in said,
                       f"the third workstation did not say why: {said[-2000:]}")
            e2e.expect(os.path.isfile(os.path.join(apart, f"EXAMEN-{THIRD_DNI}.txt")),
                       "the third workstation's test did not reach its results file")
            e2e.expect(server_journal(server, "puesto3") == b"",
                       "a workstation that cannot check the server sent it something")

            # The tribunal's record, from the folder and from the server.
            acta = os.path.join(tools, "tecleaduras-acta")
            tribunal = server.conninfo("tribunal1")

            def record(*args):
                out = subprocess.run([acta, *args], capture_output=True, text=True,
                                     env=s.env, timeout=e2e.WAIT)
                return out.returncode, out.stdout + out.stderr

            folder_csv, server_csv = (os.path.join(s.tmp, n) for n in ("carpeta.csv",
                                                                        "servidor.csv"))
            status, said = record(s.results_dir, "--csv", folder_csv)
            e2e.expect(e2e.record_found_only_injected_keys(status, said),
                       f"the record from the folder: {said}")
            status, said = record("--servidor", tribunal, s.results_dir, "--csv", server_csv)
            e2e.expect(e2e.record_found_only_injected_keys(status, said),
                       f"the record from the server: {said}")
            e2e.expect("Candidatos: 2;" in said, f"the record from the server: {said}")
            with open(folder_csv, "rb") as a, open(server_csv, "rb") as b:
                e2e.expect(a.read() == b.read(), "the CSV from the server is not the folder's")

            path = s.results_file(SECOND_DNI)[:-4] + ".diario"
            with open(path, "rb") as f:
                rewritten = regenerated(f.read())
            with open(path, "wb") as f:
                f.write(rewritten)
            status, said = record(s.results_dir)
            e2e.expect(e2e.record_found_only_injected_keys(status, said),
                       f"the regenerated journal fooled the folder: {said}")
            status, said = record("--servidor", tribunal, s.results_dir)
            e2e.expect(status == 1 and f"Copia distinta de la del servidor: «{path}»" in said,
                       f"the record from the server missed the regenerated journal: {said}")

            for name in ("tecleaduras", "puesto2", "puesto3"):
                e2e.expect("AddressSanitizer" not in log_of(s, name)
                           and "runtime error" not in log_of(s, name),
                           f"{name} reported a sanitizer error")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
