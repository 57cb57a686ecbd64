# SPDX-License-Identifier: GPL-3.0-or-later
"""The throwaway server the server tests stand on: it runs as an unprivileged user,
takes only TLS connections with a password from the loopback address, its certificate
is checked against the authority the harness made (and refused against another), it
comes back on the same port after a stop, and nothing is left behind."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import throwaway_server  # noqa: E402


def psql(conninfo, sql="SELECT 1", env=None):
    return subprocess.run([throwaway_server._bin("psql"), "-X", "-A", "-t", "-d", conninfo,
                           "-c", sql], capture_output=True, text=True, timeout=30,
                          env={**os.environ, "PGCONNECT_TIMEOUT": "5", **(env or {})})


def check(cond, message):
    if not cond:
        raise AssertionError(message)


def main():
    server = throwaway_server.Server()
    folder = server.folder
    try:
        server.start()
        pid = int(open(os.path.join(server.data, "postmaster.pid")).readline())
        uid = os.stat(f"/proc/{pid}").st_uid
        check(uid != 0, "the server runs as root")

        server.admin_sql("CREATE ROLE testers NOLOGIN")
        server.add_role("puesto1", "testers")
        out = psql(server.conninfo("puesto1"),
                   "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")
        check(out.returncode == 0 and out.stdout.strip() == "t",
              f"a TLS connection checked against the authority: {out.stdout}{out.stderr}")

        out = psql(server.conninfo("puesto1", ca=server.other_ca))
        check(out.returncode != 0 and "certificate verify failed" in out.stderr,
              f"a certificate another authority signed was taken: {out.stdout}{out.stderr}")

        plain = server.conninfo("puesto1").replace("sslmode=verify-full", "sslmode=disable")
        out = psql(plain)
        check(out.returncode != 0, "a connection without TLS was taken")

        nopass = server.conninfo("puesto1").split(" passfile=")[0]
        out = psql(nopass, env={"PGPASSFILE": "/dev/null"})
        check(out.returncode != 0, "a connection without the password was taken")

        port = server.port
        server.stop()
        check(psql(server.conninfo("puesto1")).returncode != 0, "the stopped server answered")
        server.start()
        check(server.port == port, "the server came back on another port")
        check(psql(server.conninfo("puesto1")).returncode == 0, "the server did not come back")
    finally:
        server.remove()
    check(not os.path.exists(folder), f"{folder} was left behind")
    return 0


if __name__ == "__main__":
    sys.exit(main())
