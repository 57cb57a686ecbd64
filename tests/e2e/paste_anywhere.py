# SPDX-License-Identifier: GPL-3.0-or-later
"""Paste in every box, whatever the clipboard holds. For each state of the clipboard
and the primary selection (emptied by the program, left without an owner, holding a
short text, an image only, or a text of 10 MB), Ctrl+V, Shift+Insert and
Ctrl+Shift+Insert are pressed in every box the Tab key reaches, in the reference
text, and in the typing box during a test, and the middle button is clicked into
the two text areas (the 10 MB text, which its owner hands out once, is pasted once
into the D.N.I. box and once into the reference text). In training mode and outside a test the program must stay up
(pasting a text into the reference view is an edit there, refused with a message
when it would make the text longer than an exam text file may be); during a test
nothing pasted may reach the typing box."""

import os
import struct
import subprocess
import sys
import time
import zlib

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

MARKER = "PEGADO"
PASTE_KEYS = ("ctrl+v", "shift+Insert", "ctrl+shift+Insert")
# Boxes the Tab key walks through from the D.N.I. box before it reaches the
# reference text, where an editable view keeps it; more presses only repeat that.
TAB_STOPS = 16


def png():
    """A 2x2 red image, the only format the clipboard offers in the image state."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + b"\xff\0\0" * 2 for _ in range(2))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def big_text():
    line = (MARKER + " texto de relleno para pegar en las cajas. ") * 2 + "\n"
    return (line * (10 * 1024 * 1024 // len(line) + 1)).encode()


def drop_owners(s):
    for sel in ("clipboard", "primary"):
        p = s.procs.get(f"xclip-{sel}")
        if p is not None and p.poll() is None:
            p.kill()
            p.wait()


def own(s, data, target):
    """xclip owns the clipboard and the primary selection with `data` as `target`."""
    drop_owners(s)
    for sel in ("clipboard", "primary"):
        p = s._spawn(f"xclip-{sel}", ["xclip", "-selection", sel, "-t", target, "-quiet"],
                     stdin=subprocess.PIPE)
        p.stdin.write(data)
        p.stdin.close()
        s.wait_until(lambda sel=sel: target in s.run(
            ["xclip", "-o", "-selection", sel, "-t", "TARGETS"], check=False).stdout,
            f"the {sel} selection to offer {target}")


def set_state(s, state):
    if state == "emptied":
        drop_owners(s)
        # A press over the reference text empties both; the click of `reference`
        # has done it already.
    elif state == "ownerless":
        own(s, MARKER.encode(), "UTF8_STRING")
        drop_owners(s)
    elif state == "text":
        own(s, MARKER.encode(), "UTF8_STRING")
    elif state == "image":
        own(s, png(), "image/png")
    elif state == "10 MB":
        own(s, big_text(), "UTF8_STRING")
    else:
        raise ValueError(state)


STATES = ("emptied", "ownerless", "image", "text", "10 MB")


def reference_point(s):
    width, height = s.geometry(s.main_window)
    left, top, right, bottom = e2e.REFERENCE_VIEW
    return int(width * (left + right) / 2), int(height * (top + bottom) / 2)


def paste_into_reference(s, state):
    """Ctrl+V in the reference text, which the click before it has focused.

    The click also empties the clipboard, and on a loaded machine the program may do so
    only after xclip has taken it again: then nothing is pasted. A text over 1 MB must
    bring the box that refuses it, so for that one the paste is tried again until the
    box comes (each try owns the selection anew)."""
    for _ in range(4):
        set_state(s, state)
        s.key("ctrl+v")
        if state != "10 MB":
            return
        deadline = time.monotonic() + e2e.WAIT
        box = None
        while box is None and time.monotonic() < deadline:
            s.check_program_alive()
            box = s.find_window("^tecleaduras$")
            time.sleep(0.1)
        if box is not None:
            break
    else:
        raise e2e.Failure("timed out waiting for the box that refuses the 10 MB paste")
    # A text over 1 MB is not pasted into the reference view: a box says so.
    while box is not None:
        s.key("Return", window=box)
        s.wait_gone(box, "the refusal box to close")
        deadline = time.monotonic() + 1.0
        box = None
        while box is None and time.monotonic() < deadline:
            box = s.find_window("^tecleaduras$")
            time.sleep(0.05)


def paste_everywhere_outside_test(s, state):
    # Focus back in the D.N.I. box: the window puts it there when it is activated.
    s.run(["xdotool", "windowminimize", "--sync", s.main_window], check=False)
    s.activate(s.main_window)
    set_state(s, state)
    if state == "10 MB":
        # xclip serves a text this big to one paste only: one paste, in the D.N.I. box.
        s.key("ctrl+v")
    else:
        keys = []
        for _ in range(TAB_STOPS):
            keys += [*PASTE_KEYS, "Tab"]
        s.key(*keys)
    s.check_program_alive()
    x, y = reference_point(s)
    s.click(s.main_window, x, y, 1)
    paste_into_reference(s, state)
    if state != "10 MB":
        s.key("shift+Insert", "ctrl+shift+Insert")
    s.click(s.main_window, x, y, 2)
    s.check_program_alive()


def paste_during_test(s, state):
    set_state(s, state)
    s.activate(s.main_window)
    s.key(*PASTE_KEYS)
    x, y = e2e.typing_box_point(s)
    s.click(s.main_window, x, y, 2)
    # A click into the reference text hands the focus back to the typing box.
    rx, ry = reference_point(s)
    s.click(s.main_window, rx, ry, 2)
    set_state(s, state)
    s.key(*PASTE_KEYS)
    s.check_program_alive()


def scenario(program):
    typed = "¿Qué tal? "
    with e2e.Session(program, training=True) as s:
        for state in STATES:
            paste_everywhere_outside_test(s, state)

    with e2e.Session(program) as s:
        e2e.identify_and_start(s)
        s.type_text(typed)
        for state in STATES:
            paste_during_test(s, state)
        s.type_text(e2e.EXAM_TEXT[len(typed):])
        e2e.confirm_end(s, "Texto completado")
        item = e2e.parse_results(open(s.results_file(), "rb").read())
        e2e.expect(item["typed"] == e2e.typed_item(e2e.EXAM_TEXT),
                   f"typed text {item['typed'][:200]!r}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
