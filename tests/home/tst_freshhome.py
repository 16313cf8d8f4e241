#!/usr/bin/python3
"""The whole road of the real program on the X server that DISPLAY names (xharness.py gives
the test one of its own), with a fresh, empty home:

    xharness.py -- tst_freshhome.py --binary PATH/lindavo

start, a page that uses every storage a page has opened through the file dialog and shown, the information window, "&Esci". The
home folder must be as empty afterwards as it was. The program runs as a desktop starts it, with
a session bus of its own (without one, libdbus may start a bus itself and note it in the home). Only X input reaches the program (xdotool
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
STORAGE_PAGE = """<html><body style='margin:0'><script>
localStorage.setItem('voce', 'valore');
sessionStorage.setItem('voce', 'valore');
document.cookie = 'voce=valore; max-age=86400; path=/';
const opened = new Promise(done => {
    const request = indexedDB.open('dati', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('voci');
    request.onsuccess = request.onerror = () => done();
});
Promise.allSettled([opened, self.caches && caches.open('copie').then(c => c.put('x', new Response('y'))),
                    navigator.storage && navigator.storage.estimate(),
                    navigator.storage && navigator.storage.persist()])
    .then(() => document.body.style.background = '#%02x%02x%02x');
</script></body></html>"""


class X:
    """The program's windows through xharness's Session: every wait looks again at each change
    the X server reports. Clicks go where the pointer is moved to, keys where it stands."""

    def __init__(self, session):
        self.s = session

    def wait(self, what, probe):
        return self.s.wait(what, probe, TIMEOUT)

    def windows(self):
        return self.s.visible_windows()

    def click(self, window, x, y):
        self.s.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1")

    def keys(self, *keys):
        self.s.key(*keys)

    def type(self, text):
        self.s.type(text)

    def new_dialog(self, known):
        return self.s.wait_dialog("a new window", known, TIMEOUT)

    def focused(self, window, what):
        """Waits until the window holds the X input focus: the keys typed next reach it."""
        self.wait(f"{what} to hold the keyboard focus", lambda: self.s.input_focus() == window)

    def gone(self, window):
        self.s.wait_gone(f"window {window} to close", window, TIMEOUT)

    def menu(self, main, letter):
        """A click on "&Files"; the item's letter once the drop-down has opened under it."""
        before = set(self.windows())
        self.click(main, *MENU_FILES)
        self.s.wait_new_window("the drop-down of \"&Files\"", before, TIMEOUT)
        self.keys(letter)


def fresh_environment(display, home, runtime):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("XDG_", "QT_", "QTWEBENGINE_", "DBUS_"))}
    env.pop("WAYLAND_DISPLAY", None)
    env.update(DISPLAY=display, HOME=home, XDG_RUNTIME_DIR=runtime)
    return env


def everything_under(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.join(root, name) for name in dirs + files]
    return sorted(found)


def road(x, app, page):
    main = x.s.wait_main_window(TIMEOUT)

    print("== Files, A; the page's name typed; Enter", flush=True)
    x.menu(main, "a")
    dialog = x.new_dialog({main})
    x.focused(dialog, "the file dialog")
    x.click(dialog, *NAME_BOX)
    x.type(page)
    x.keys("Return")
    x.gone(dialog)
    left, top, width, height = x.s.geometry(main)
    menubar = height - 8160 // TWIPS if height > 8160 // TWIPS else 20
    point = (left + VIEW_INSIDE[0], top + menubar + VIEW_INSIDE[1])
    x.wait("the page in the view",
           lambda: xharness.colour_close(x.s.screenshot().pixel(*point), PAGE_COLOUR))

    print("== Files, I; the information window's Esci", flush=True)
    x.menu(main, "i")
    info = x.new_dialog({main})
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
    # The page takes its colour once every storage call it makes has been answered.
    with open(page, "w") as out:
        out.write(STORAGE_PAGE % PAGE_COLOUR)
    session = bus = None
    log = os.path.join(work, "lindavo.log")
    try:
        display = os.environ.get("DISPLAY")
        if not display:
            raise Failure("no X server: run it through xharness.py")
        print(f"== X server {display}, home {home}", flush=True)
        env = fresh_environment(display, home, runtime)
        bus = xharness.SessionBus(os.path.join(work, "bus.log"), env).start()
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        session = xharness.Session(display, log)
        session.start(os.path.abspath(args.binary), work, env=env)
        road(X(session), session.app, page)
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
        if session:
            session.stop()
        if bus:
            bus.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
