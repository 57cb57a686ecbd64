# SPDX-License-Identifier: GPL-3.0-or-later
"""A throwaway PostgreSQL server for the tests: a new cluster in a temporary folder, on
a free port of the loopback address, run by an unprivileged user (nobody when the tests
run as root), with TLS from a certificate authority made here. Nothing of the machine's
own PostgreSQL is used but its programs.

The folder holds:
  ca.crt           the authority that signed the server's certificate
  other-ca.crt     an authority that signed nothing this server shows
  socket/          the Unix socket, where the administrator (tecleaduras_admin) is trusted
  data/, log       the cluster and its log
  server.json      what a test needs: port, folder, the two authorities

As a module: `Server(folder).start()`, `.stop()`, `.start()` again on the same port,
`.admin_sql(sql)`, `.add_workstation(role)` (after the schema exists),
`.conninfo(role)`. As a command: `start FOLDER` (prints server.json), `stop FOLDER`.
Python 3 standard library only.
"""

import contextlib
import glob
import json
import os
import pwd
import shutil
import socket
import subprocess
import sys
import tempfile

ADMIN = "tecleaduras_admin"
DATABASE = "tecleaduras"
WAIT = 30


def _bin(name):
    found = sorted(glob.glob(f"/usr/lib/postgresql/*/bin/{name}"),
                   key=lambda p: int(p.split("/")[4]))
    if not found:
        raise RuntimeError(f"PostgreSQL's {name} is not installed (apt-get install postgresql)")
    return found[-1]


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, capture_output=True, timeout=WAIT)


def _make_authority(folder, name, subject):
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.crt", "-days", "2",
             "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def _make_certificates(folder):
    _make_authority(folder, "ca", "/CN=Autoridad de prueba de tecleaduras")
    _make_authority(folder, "other-ca", "/CN=Otra autoridad")
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost",
             cwd=folder)
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "extendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
             "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext",
             cwd=folder)
    for name in ("ca.key", "other-ca.key", "server.csr", "server.ext", "ca.srl"):
        with contextlib.suppress(OSError):
            os.remove(os.path.join(folder, name))


class Server:
    """One throwaway cluster in `folder` (made when None)."""

    def __init__(self, folder=None, max_connections=40):
        self.folder = folder or tempfile.mkdtemp(prefix="tecleaduras-pg-")
        self.max_connections = max_connections
        self.data = os.path.join(self.folder, "data")
        self.socket_dir = os.path.join(self.folder, "socket")
        self.log = os.path.join(self.folder, "log")
        self.ca = os.path.join(self.folder, "ca.crt")
        self.other_ca = os.path.join(self.folder, "other-ca.crt")
        self.port = None
        self._user = pwd.getpwnam("nobody") if os.getuid() == 0 else None
        info = os.path.join(self.folder, "server.json")
        if os.path.exists(info):
            with open(info) as f:
                self.port = json.load(f)["port"]

    # ---- who runs the server ---------------------------------------------------------
    def _demote(self):
        if self._user is not None:
            os.setgid(self._user.pw_gid)
            os.setgroups([])
            os.setuid(self._user.pw_uid)

    def _as_server_user(self, args, **kw):
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "HOME": self.folder}
        return subprocess.run(args, preexec_fn=self._demote, env=env, capture_output=True,
                              text=True, timeout=WAIT, **kw)

    def _chown(self, path):
        if self._user is not None:
            os.chown(path, self._user.pw_uid, self._user.pw_gid)

    # ---- life cycle --------------------------------------------------------------------
    def start(self):
        """Makes the cluster on first use, then starts it; returns self."""
        first = not os.path.isdir(self.data)
        if first:
            self._create()
        out = self._as_server_user([_bin("pg_ctl"), "-D", self.data, "-l", self.log, "-w",
                                    "-t", str(WAIT), "start"])
        if out.returncode != 0:
            raise RuntimeError(f"pg_ctl start: {out.stdout}{out.stderr}\n{self.log_text()}")
        if first:
            self.admin_sql(f"CREATE DATABASE {DATABASE}", database="postgres")
        return self

    def stop(self):
        if os.path.exists(os.path.join(self.data, "postmaster.pid")):
            self._as_server_user([_bin("pg_ctl"), "-D", self.data, "-m", "fast", "-w", "-t",
                                  str(WAIT), "stop"])

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.remove()
        return False

    def log_text(self):
        with contextlib.suppress(OSError), open(self.log, errors="replace") as f:
            return f.read()
        return ""

    def _create(self):
        os.chmod(self.folder, 0o755)
        self._chown(self.folder)
        os.makedirs(self.socket_dir)
        self._chown(self.socket_dir)
        _make_certificates(self.folder)
        for name in ("ca.crt", "other-ca.crt", "server.crt"):
            os.chmod(os.path.join(self.folder, name), 0o644)
        key = os.path.join(self.folder, "server.key")
        os.chmod(key, 0o600)
        self._chown(key)
        out = self._as_server_user([_bin("initdb"), "-D", self.data, "-U", ADMIN, "-E", "UTF8",
                                    "--no-locale", "--auth-local=trust",
                                    "--auth-host=reject", "--no-sync"])
        if out.returncode != 0:
            raise RuntimeError(f"initdb: {out.stdout}{out.stderr}")
        self.port = self.port or _free_port()
        with open(os.path.join(self.data, "postgresql.conf"), "a") as f:
            f.write(f"""
listen_addresses = '127.0.0.1'
port = {self.port}
unix_socket_directories = '{self.socket_dir}'
max_connections = {self.max_connections}
ssl = on
ssl_cert_file = '{self.folder}/server.crt'
ssl_key_file = '{key}'
ssl_min_protocol_version = 'TLSv1.2'
fsync = off
synchronous_commit = on
shared_buffers = 32MB
log_min_messages = warning
""")
        # The administrator only through the folder's socket; everyone else only with
        # TLS and a password.
        with open(os.path.join(self.data, "pg_hba.conf"), "w") as f:
            f.write(f"local all {ADMIN} trust\n"
                    "hostssl all all 127.0.0.1/32 scram-sha-256\n")
        with open(os.path.join(self.folder, "server.json"), "w") as f:
            json.dump({"folder": self.folder, "port": self.port, "ca": self.ca,
                       "other_ca": self.other_ca, "socket": self.socket_dir,
                       "admin": ADMIN, "database": DATABASE}, f)

    # ---- talking to it -------------------------------------------------------------------
    def admin_conninfo(self, database=DATABASE):
        return f"host={self.socket_dir} port={self.port} user={ADMIN} dbname={database}"

    def admin_sql(self, sql, database=DATABASE):
        """Runs `sql` as the administrator; its output, unaligned, tuples only."""
        out = subprocess.run([_bin("psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                              "-d", self.admin_conninfo(database), "-c", sql],
                             capture_output=True, text=True, timeout=WAIT)
        if out.returncode != 0:
            raise RuntimeError(f"psql: {sql}: {out.stderr}")
        return out.stdout

    def add_role(self, role, group, password=None):
        """A login role in `group` (tecleaduras_puesto, tecleaduras_tribunal) with a
        password file of its own; returns the password file."""
        password = password or f"clave-{role}-{os.urandom(6).hex()}"
        self.admin_sql(f"CREATE ROLE {role} LOGIN PASSWORD '{password}' IN ROLE {group}")
        passfile = os.path.join(self.folder, f"{role}.pgpass")
        with open(os.open(passfile, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
            f.write(f"localhost:{self.port}:{DATABASE}:{role}:{password}\n")
        return passfile

    def conninfo(self, role, ca=None):
        """What a workstation's settings say: TLS checked against `ca` (this server's
        authority unless another is given), the password from the role's file."""
        return (f"host=localhost hostaddr=127.0.0.1 port={self.port} dbname={DATABASE} "
                f"user={role} sslmode=verify-full sslrootcert={ca or self.ca} "
                f"passfile={os.path.join(self.folder, role + '.pgpass')} connect_timeout=5")


def main(argv):
    """start FOLDER [MAX_CONNECTIONS] (prints server.json), stop FOLDER, remove FOLDER,
    or role FOLDER ROLE GROUP [other-ca] (prints the role's connection string)."""
    commands = {"start": 3, "stop": 3, "remove": 3, "role": 5}
    if len(argv) < 3 or commands.get(argv[1]) not in (len(argv), len(argv) - 1):
        print("uso: throwaway_server.py start|stop|remove CARPETA | role CARPETA ROL GRUPO "
              "[other-ca]", file=sys.stderr)
        return 2
    os.makedirs(argv[2], exist_ok=True)
    server = Server(argv[2], max_connections=int(argv[3]) if argv[1] == "start"
                    and len(argv) == 4 else 40)
    if argv[1] == "start":
        server.start()
        with open(os.path.join(argv[2], "server.json")) as f:
            print(f.read(), flush=True)
    elif argv[1] == "stop":
        server.stop()
    elif argv[1] == "remove":
        server.remove()
    else:
        server.add_role(argv[3], argv[4])
        print(server.conninfo(argv[3], ca=server.other_ca if len(argv) == 6 else None))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
