# SPDX-License-Identifier: GPL-3.0-or-later
"""A window every candidate can use: the program's accessibility tree, read through
AT-SPI as a screen reader reads it (a D-Bus session and the AT-SPI bus started here),
gives a Spanish name to every control the candidate uses, and a description to the
controls of the start; the typing box is an editable text whose text is what was
typed; the adaptation box is named whole too. No control shows an object name."""

import os
import re
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

# The controls a candidate meets, by AT-SPI role and Spanish name.
CANDIDATE_CONTROLS = [
    ("text", "D.N.I."),
    ("text", "Nombre y apellidos"),
    ("push button", "Iniciar"),
    ("push button", "Adaptaciones"),
    ("text", "Texto del examen"),
    ("text", "Texto escrito"),
    ("label", "Estado de la prueba"),
    ("menu item", "Archivo"),
]
# The ones of the start, which also need a description (what the control does).
DESCRIBED = {"D.N.I.", "Nombre y apellidos", "Iniciar", "Adaptaciones", "Texto del examen",
             "Texto escrito", "Prórroga de tiempo", "minutos", "Tamaño del texto"}
ADAPTATION_BOX = [
    ("spin button", "Prórroga de tiempo"),
    # Qt names a combo box by its choice ("minutos"); what it is for is its description.
    ("combo box", "minutos"),
    ("spin button", "Tamaño del texto"),
    ("check box", "Alto contraste"),
    ("push button", "Aceptar"),
    ("push button", "Cancelar"),
]
INTERACTIVE = {"push button", "text", "entry", "check box", "combo box", "spin button",
               "menu item", "menu", "radio button", "toggle button", "password text"}
# An identifier rather than words: "startButton", "typingBox".
OBJECT_NAME = re.compile(r"^[a-z]+([A-Z][a-z0-9]*)+$")


class AccessibilityBus:
    """A D-Bus session with the AT-SPI bus on it, as a desktop with a screen reader has."""

    def __enter__(self):
        self.home = tempfile.mkdtemp(prefix="tecleaduras-atspi-")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.bus.stdout.readline().strip()
        e2e.expect(self.address, "the D-Bus session did not start")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, HOME=self.home,
                   XDG_RUNTIME_DIR=self.home)
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher",
                                          "--launch-immediately"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        return self

    def program_env(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_ACCESSIBILITY": "1",
                "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "NO_AT_BRIDGE": "0"}

    def __exit__(self, *exc):
        for p in (self.launcher, self.bus):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        subprocess.run(["rm", "-rf", self.home])
        return False


def application(s, pyatspi):
    """The program's node on the AT-SPI desktop, once it is there."""
    found = []

    def look():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "tecleaduras":
                found.append(app)
                return True
        return False
    s.wait_until(look, "the program on the AT-SPI desktop")
    return found[0]


def controls(node, pyatspi, depth=0):
    """(role, name, description, node) of every node showing below `node`."""
    out = []
    try:
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
        out.append((node.getRoleName(), node.name, node.description, node, showing))
        children = [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:  # a node that went away while read
        return out
    for child in children:
        if child is not None and depth < 40:
            out.extend(controls(child, pyatspi, depth + 1))
    return out


def check_named(found, wanted, what):
    showing = [(role, name, desc, node) for role, name, desc, node, shown in found if shown]
    for role, name in wanted:
        match = [f for f in showing if f[0] == role and f[1] == name]
        e2e.expect(match, f"{what}: no {role} named «{name}»; seen: "
                   + "; ".join(f"{r} «{n}»" for r, n, _, _ in showing))
        if name in DESCRIBED:
            e2e.expect(match[0][2], f"{what}: «{name}» has no description")
    for role, name, _, _ in showing:
        if role in INTERACTIVE:
            e2e.expect(name.strip(), f"{what}: a {role} with no name")
            e2e.expect(not OBJECT_NAME.match(name), f"{what}: a {role} named «{name}»")


def scenario(program):
    with AccessibilityBus() as bus:
        import pyatspi  # after the session bus is known to this process

        # Exam mode: the window as the candidate finds it.
        with e2e.Session(program, env=bus.program_env()) as s:
            app = application(s, pyatspi)
            s.wait_until(lambda: any(r == "push button" and n == "Iniciar" and shown
                                     for r, n, _, _, shown in controls(app, pyatspi)),
                         "the start button in the accessibility tree")
            check_named(controls(app, pyatspi), CANDIDATE_CONTROLS, "exam window")

        # Training: the adaptation box, then what the typing box tells of the typed text.
        with e2e.Session(program, training=True, env=bus.program_env()) as s:
            app = application(s, pyatspi)
            s.activate(s.main_window)
            s.key("alt+c")
            box = s.wait_box("Adaptaciones del candidato", "the adaptation box")
            s.wait_until(lambda: any(r == "spin button" and n == "Prórroga de tiempo" and shown
                                     for r, n, _, _, shown in controls(app, pyatspi)),
                         "the adaptation box in the accessibility tree")
            check_named(controls(app, pyatspi), ADAPTATION_BOX, "adaptation box")
            s.key("Escape", window=box)
            s.wait_gone(box, "the adaptation box to close")

            e2e.identify_and_start(s)
            typed = "¿Qué tal?"
            s.type_text(typed)

            def box_text():
                for role, name, _, node, _ in controls(app, pyatspi):
                    if name == "Texto escrito":
                        text = node.queryText()
                        return role, text.getText(0, text.characterCount)
                return None, None
            s.wait_until(lambda: box_text() == ("text", typed),
                         f"the typing box to read «{typed}» through AT-SPI")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
