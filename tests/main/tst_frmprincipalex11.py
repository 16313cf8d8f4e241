#!/usr/bin/python3
"""The real program on a real X server with a window manager: what offscreen cannot show, the
states that the window manager reads from the main window's native window.

    xharness.py --window-manager -- tst_frmprincipalex11.py --binary PATH/lindavo

The one window the window manager manages is the program's, maximized over the whole screen and
kept out of the task bar. Qt replaces the native window once the web view is up, and the states
vanish for a moment while it does: they must come back on the window that stands, and then hold.
Every look is woken by the X server's report of a change.
"""

import argparse
import os
import signal
import sys
import tempfile
import shutil

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xharness  # noqa: E402
from xharness import Failure  # noqa: E402

START_TIMEOUT = 60
HOLD = 3  # seconds the states must hold, unchanged by any report of the X server
STATES = ("_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MAXIMIZED_HORZ",
          "_NET_WM_STATE_MAXIMIZED_VERT")


def seen(session):
    """What the window manager's list and the one client show, as text for a failure."""
    x = session.x
    clients = x.cardinals(x.root, "_NET_CLIENT_LIST") or []
    text = f"clients {[hex(c) for c in clients]}"
    if len(clients) == 1:
        window = clients[0]
        x.watch(window)
        states = [x.atom_name(a) for a in x.cardinals(window, "_NET_WM_STATE") or []]
        wm_class = (x.text(window, "WM_CLASS") or "").split("\0")
        try:
            place = session.client(window)
        except Failure:
            place = None
        text += f"; WM_CLASS {wm_class}; _NET_WM_STATE {states}; client area {place}"
        right = (wm_class[:1] == ["lindavo"] and all(s in states for s in STATES)
                 and place == (0, 0) + tuple(x.screen_size()))
        return right, text
    return False, text


def check(session):
    last = [""]

    def right():
        if not session.running():
            raise Failure(f"the program ended with status {session.app.returncode}")
        good, last[0] = seen(session)
        return good

    while True:
        try:
            session.wait("the main window's states", right, START_TIMEOUT)
        except Failure as failure:
            raise Failure(f"{failure}: {last[0]}")
        try:
            session.wait("a change of the main window's states", lambda: not right(), HOLD)
        except Failure:
            return  # they held
        print(f"== the states changed: {last[0]}; waiting for them again", flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    display = os.environ.get("DISPLAY")
    if not display:
        print("FAILED: no X server: run it through xharness.py --window-manager", file=sys.stderr)
        return 1
    work = tempfile.mkdtemp(prefix="lindavo-x11-")
    session = None
    try:
        session = xharness.Session(display, os.path.join(work, "lindavo.log"))
        if not session.x.cardinals(session.x.root, "_NET_SUPPORTING_WM_CHECK"):
            raise Failure("no window manager on the display")
        session.start(os.path.abspath(args.binary), work)
        check(session)
        print("== passed: maximized, out of the task bar, over the whole screen", flush=True)
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        if session:
            print("--- output of lindavo:\n" + session.app_log_tail(), file=sys.stderr)
        return 1
    finally:
        if session:
            session.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
