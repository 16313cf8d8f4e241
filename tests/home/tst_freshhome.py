#!/usr/bin/env python3
"""The whole road of the real program on the X server that DISPLAY names (xharness.py gives
the test one of its own), with a fresh, empty home:

    xharness.py -- tst_freshhome.py --binary PATH/lindavo

start, a page opened through the file dialog and shown, the information window, "&Esci". The
home folder must be as empty afterwards as it was. Only X input reaches the program (xdotool
through XTest); the pointer stands where each key goes, as the X server without a window
manager sends keys to the window under the pointer.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import xharness  # noqa: E402
from xharness import Failure  # noqa: E402

TWIPS = 15
PAGE_COLOUR = (0x2A, 0x7B, 0xC4)
# Controls of the program's windows, in twips: the file dialog's name box txtnomefile and the
# information window's button CommandEsci.
NAME_BOX = ((120 + 2775 // 2) // TWIPS, (360 + 285 // 2) // TWIPS)
COMMAND_ESCI = ((6480 + 615 // 2) // TWIPS, (3120 + 375 // 2) // TWIPS)
VIEW_INSIDE = ((120 + 11655 // 2) // TWIPS, (8055 // 2) // TWIPS)  # from the menu bar's foot
MENU_FILES = (20, 10)  # "&Files" on the menu bar
TIMEOUT = 90


def wait_for(what, probe):
    return xharness.wait_for(what, probe, TIMEOUT)


def stop(process):
    if process and process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(5)


class X:
    def __init__(self, display):
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display}

    def run(self, *args):
        done = subprocess.run(list(args), env=self.env, capture_output=True, timeout=30)
        return done.stdout.decode(errors="replace")

    def windows(self):
        found = self.run("xdotool", "search", "--onlyvisible", "--classname", "^lindavo$")
        return [int(w) for w in found.split()]

    def geometry(self, window):
        values = dict(
            line.split("=", 1)
            for line in self.run("xdotool", "getwindowgeometry", "--shell", str(window)).split()
        )
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", str(window), str(x), str(y), "click", "1")

    def keys(self, *keys):
        self.run("xdotool", "key", "--delay", "40", *keys)

    def type(self, text):
        self.run("xdotool", "type", "--delay", "20", text)

    def pixel(self, x, y):
        shot = subprocess.run(
            ["/usr/bin/import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8",
             "rgb:-"],
            env=self.env, capture_output=True, timeout=30).stdout
        return tuple(shot[:3])

    def new_window(self, known):
        return wait_for("a new window", lambda: next(
            (w for w in self.windows() if w not in known), None))

    def gone(self, window):
        wait_for(f"window {window} to close", lambda: window not in self.windows())

    def menu(self, main, letter):
        self.click(main, *MENU_FILES)
        time.sleep(0.5)  # the drop-down opens under the pointer's click
        self.keys(letter)


def fresh_environment(display, home, runtime):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "QTWEBENGINE_"))}
    env.pop("WAYLAND_DISPLAY", None)
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime)
    return env


def everything_under(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.join(root, name) for name in dirs + files]
    return sorted(found)


def road(x, app, page):
    main = wait_for("the main window", lambda: x.windows()[:1] if len(x.windows()) == 1
                    else None)[0]
    time.sleep(3)  # Qt replaces the first native window once the view is set up
    main = wait_for("the main window", lambda: x.windows()[:1] if len(x.windows()) == 1
                    else None)[0]

    print("== Files, A; the page's name typed; Enter", flush=True)
    x.menu(main, "a")
    dialog = x.new_window({main})
    x.click(dialog, *NAME_BOX)
    x.type(page)
    x.keys("Return")
    x.gone(dialog)
    left, top, width, height = x.geometry(main)
    menubar = height - 8160 // TWIPS if height > 8160 // TWIPS else 20
    point = (left + VIEW_INSIDE[0], top + menubar + VIEW_INSIDE[1])
    wait_for("the page in the view",
             lambda: all(abs(a - b) <= 3 for a, b in zip(x.pixel(*point), PAGE_COLOUR)))

    print("== Files, I; the information window's Esci", flush=True)
    x.menu(main, "i")
    info = x.new_window({main})
    x.click(info, *COMMAND_ESCI)
    x.gone(info)

    print("== Files, E", flush=True)
    x.menu(main, "e")
    try:
        status = app.wait(TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end")
    if status != 0:
        raise Failure(f"the program ended with status {status}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="lindavo-home-")
    home, runtime = os.path.join(work, "home"), os.path.join(work, "runtime")
    os.mkdir(home, 0o700)
    os.mkdir(runtime, 0o700)
    page = os.path.join(work, "pagina.htm")
    with open(page, "w") as out:
        out.write("<html><body style='margin:0;background:#%02x%02x%02x'></body></html>"
                  % PAGE_COLOUR)
    app = None
    log = os.path.join(work, "lindavo.log")
    try:
        display = os.environ.get("DISPLAY")
        if not display:
            raise Failure("no X server: run it through xharness.py")
        print(f"== X server {display}, home {home}", flush=True)
        with open(log, "wb") as out:
            app = subprocess.Popen([os.path.abspath(args.binary)], cwd=work,
                                   env=fresh_environment(display, home, runtime),
                                   stdout=out, stderr=subprocess.STDOUT)
        road(X(display), app, page)
        left = everything_under(home)
        if left:
            raise Failure("written under the home:\n  " + "\n  ".join(left))
        print("== passed: the home is empty", flush=True)
        return 0
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        with open(log, errors="replace") as out:
            print("--- output of lindavo:\n" + out.read()[-4000:], file=sys.stderr)
        return 1
    finally:
        stop(app)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
