# SPDX-License-Identifier: GPL-3.0-or-later
"""No file dialog for the candidate. Every way into the text commands (Ctrl+N, O,
G and I; Alt+A, a bare Alt and F10 followed by an item's letter; the pop-up menu of
a right click on the reference text and on the typing box, followed by an item's
letter) is tried in exam mode before and during the test and in training mode
during a test: after each one the program shows no window but its main window. In
training mode outside a test Ctrl+O does open the dialog (the check sees dialogs),
and SIGTERM then closes the program like the close button."""

import os
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

SETTLE = 0.4  # seconds for a dialog to come up, were one to come

# Letters of "&Nuevo", "&Abrir", "&Guardar" and "&Cerrar".
LETTERS = "nagc"


def by_keys(*keys):
    def run(s):
        s.activate(s.main_window)
        s.key(*keys)
    return run


def right_click(where):
    def run(s, letter):
        width, height = s.geometry(s.main_window)
        x, y = ((int(width * 0.25), int(height * 0.25)) if where == "reference"
                else e2e.typing_box_point(s))
        s.click(s.main_window, x, y, 3)
        # The typing box is disabled outside a test and pops up nothing then.
        if where == "reference" or s.phase != "exam mode before the test":
            s.wait_until(s.popups, f"the pop-up menu of a right click on {where}")
        s.key(letter)
    return run


def menu_bar(opener):
    def run(s, letter):
        s.activate(s.main_window)
        s.key(*opener)
        s.key(letter)
    return run


PATHS = [(f"Ctrl+{k.upper()}", by_keys(f"ctrl+{k}")) for k in "nogi"]
for name, opener in (("Alt+A", menu_bar(["alt+a"])),
                     ("Alt, Return", menu_bar(["alt", "Return"])),
                     ("F10, Return", menu_bar(["F10", "Return"])),
                     ("right click the reference view", right_click("reference")),
                     ("right click the typing box", right_click("typing"))):
    PATHS += [(f"{name}, {letter}", lambda s, o=opener, l=letter: o(s, l)) for letter in LETTERS]


def dialogs(s):
    return [(wid, name) for wid, name, popup in s.windows()
            if not popup and wid != s.main_window]


def close_menus(s):
    for _ in range(3):
        if not s.popups():
            return
        s.key("Escape")
        time.sleep(0.1)
    s.wait_until(lambda: not s.popups(), "the menus to close")


def no_dialog_on_any_path(s, phase):
    s.phase = phase
    for name, path in PATHS:
        path(s)
        time.sleep(SETTLE)
        shown = dialogs(s)
        e2e.expect(not shown, f"{phase}, {name}: a window came up: {shown}")
        close_menus(s)
        s.check_program_alive()


def scenario(program):
    with e2e.Session(program, password=e2e.PASSWORD) as s:
        no_dialog_on_any_path(s, "exam mode before the test")

    # A fresh program: the letters above went into whatever box had the focus.
    with e2e.Session(program, password=e2e.PASSWORD) as s:
        e2e.identify_and_start(s)
        s.type_text("¿Qué")
        no_dialog_on_any_path(s, "exam mode during the test")

    with e2e.Session(program, training=True) as s:
        # The check sees a dialog where the mode needs one.
        s.key("ctrl+o", window=s.main_window)
        box = s.wait_until(lambda: dialogs(s), "the open dialog in training mode")[0][0]
        s.key("Escape", window=box)
        s.wait_gone(box, "the open dialog to close")

        e2e.identify_and_start(s)
        s.type_text("¿Qué")
        no_dialog_on_any_path(s, "training mode during the test")

        s.key("alt+d", window=s.main_window)
        box = s.wait_box("tecleaduras", "the message box 'Detenido por el usuario.'")
        s.key("Return", window=box)
        s.wait_gone(box, "the stop message to close")
        os.kill(s.app.pid, signal.SIGTERM)
        code = s.wait_exit("the program to end on SIGTERM outside a test")
        e2e.expect(code == 0, f"the program ended with exit code {code}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
