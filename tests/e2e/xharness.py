"""Drives the real lindavo binary on an Xvfb of its own, through real X input (xdotool, XTest).

Shared by the end-to-end test and by tools/render-windows.py. Only the standard library; the
X tools come from tools/debian-packages.txt. Every wait is bounded.
"""

import ctypes
import os
import signal
import subprocess
import time

IMPORT = "/usr/bin/import"  # ImageMagick's, by full path: another "import" may stand first
CONVERT = "/usr/bin/convert"
TWIPS = 15  # twips per pixel


class Failure(Exception):
    pass


def wait_for(what, probe, timeout, interval=0.2):
    """Polls probe() until it gives a true value, which is returned; fails after timeout s."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"waited {timeout}s for {what}")
        time.sleep(interval)


def _die_with_parent():
    # A killed harness (a CTest timeout kills it) must not leave a server or a viewer behind;
    # SIGTERM lets Xvfb remove its lock file and socket.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _stop(process, grace=5):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(grace)


class Xvfb:
    """An X server of our own on the first free display from :50 to :99."""

    def __init__(self, log_path, screen="1280x1024x24"):
        self.log_path = log_path
        self.screen = screen
        self.process = None
        self.display = None

    def start(self):
        for number in range(50, 100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(
                f"/tmp/.X{number}-lock"
            ):
                continue
            if self._try(number):
                return self
        raise Failure("no free display from :50 to :99, or Xvfb does not start")

    def _try(self, number):
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", self.screen, "-nolisten", "tcp"],
                stdout=log,
                stderr=subprocess.STDOUT,
                preexec_fn=_die_with_parent,
            )
        display = f":{number}"
        end = time.monotonic() + 15
        while time.monotonic() < end:
            if self.process.poll() is not None:
                return False  # taken meanwhile by another server: try the next number
            if not self._holds_lock(number):
                time.sleep(0.1)
                continue
            probe = subprocess.run(
                ["xdotool", "getdisplaygeometry"],
                env=dict(os.environ, DISPLAY=display),
                capture_output=True,
                timeout=10,
            )
            if probe.returncode == 0:
                self.display = display
                return True
            time.sleep(0.1)
        _stop(self.process)
        return False

    def _holds_lock(self, number):
        # The lock names the server that owns the display: ours, not one started meanwhile.
        try:
            with open(f"/tmp/.X{number}-lock") as lock:
                return int(lock.read().strip() or 0) == self.process.pid
        except (OSError, ValueError):
            return False

    def stop(self):
        _stop(self.process)


class Screenshot:
    """The whole screen as 8-bit RGB."""

    def __init__(self, ppm):
        self.ppm = ppm
        fields, offset = [], 0
        while len(fields) < 4:  # P6, width, height, maxval, then one blank
            start = offset
            while ppm[offset : offset + 1].isspace():
                offset += 1
                start = offset
            while not ppm[offset : offset + 1].isspace():
                offset += 1
            fields.append(ppm[start:offset])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise Failure(f"unexpected screenshot header {fields}")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = ppm[offset + 1 :]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i : i + 3])

    def save_png(self, path, crop=None):
        args = [CONVERT, "ppm:-"]
        if crop:
            x, y, w, h = crop
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        # No time stamps in the file: the same picture gives the same bytes.
        args += ["-define", "png:exclude-chunks=date,time"]
        subprocess.run(args + [f"png:{path}"], input=self.ppm, check=True, timeout=30)


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def colour_close(a, b, tolerance=3):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class Session:
    """X input and window queries on one display, and the viewer started on it."""

    def __init__(self, display, app_log_path):
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("QT_QPA_PLATFORM", None)  # the real program on the real X server
        self.app_log_path = app_log_path
        self.app = None

    # --- the program
    def start(self, binary, cwd):
        with open(self.app_log_path, "ab") as log:
            self.app = subprocess.Popen(
                [binary],
                cwd=cwd,
                env=self.env,
                stdout=log,
                stderr=subprocess.STDOUT,
                preexec_fn=_die_with_parent,
            )

    def running(self):
        return self.app is not None and self.app.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout}s later")

    def stop(self):
        _stop(self.app)

    def app_log_tail(self, lines=40):
        try:
            with open(self.app_log_path, errors="replace") as log:
                return "".join(log.readlines()[-lines:])
        except OSError:
            return ""

    # --- X tools
    def run(self, *args, check=True, timeout=20):
        done = subprocess.run(
            list(args), env=self.env, capture_output=True, text=True, timeout=timeout
        )
        if check and done.returncode != 0:
            raise Failure(f"{' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def xdotool(self, *args, check=True):
        return self.run("xdotool", *args, check=check)

    def visible_windows(self):
        found = self.xdotool("search", "--onlyvisible", "--classname", "^lindavo$", check=False)
        return [int(w) for w in found.split()]

    def name(self, window):
        return self.xdotool("getwindowname", str(window), check=False).strip()

    def geometry(self, window):
        """(x, y, width, height) on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", str(window)).splitlines():
            key, _, value = line.partition("=")
            values[key] = int(value)
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def is_dialog(self, window):
        types = self.run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE", check=False)
        return "_NET_WM_WINDOW_TYPE_DIALOG" in types

    def describe_windows(self):
        lines = []
        for window in self.visible_windows():
            try:
                place = self.geometry(window)
            except (Failure, KeyError, ValueError):
                place = "?"
            kind = "dialog" if self.is_dialog(window) else "other"
            lines.append(f"  window {window} {kind} name={self.name(window)!r} at {place}")
        return "\n".join(lines) or "  no visible window of lindavo"

    def screenshot(self):
        ppm = subprocess.run(
            [IMPORT, "-display", self.env["DISPLAY"], "-window", "root", "-depth", "8", "ppm:-"],
            capture_output=True,
            check=True,
            timeout=30,
        ).stdout
        return Screenshot(ppm)

    # --- input
    def focus(self, window):
        # No window manager: a window gets the X input focus by hand, or keys reach nothing.
        self.xdotool("windowfocus", "--sync", str(window))

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", str(window), str(x), str(y), "click", "1")

    # --- the windows of the program
    def wait_main_window(self, timeout, steady=3.0):
        """The main window, once the same window has stood for `steady` seconds: Qt replaces
        the first native window when the web view sets up its OpenGL surface, later on a slow
        (sanitized) build."""
        seen = {"window": None, "since": 0.0}

        def probe():
            if not self.running():
                raise Failure(f"the program ended with status {self.app.returncode}")
            windows = self.visible_windows()
            window = windows[0] if len(windows) == 1 else None
            if window != seen["window"]:
                seen["window"], seen["since"] = window, time.monotonic()
                return None
            return window if window and time.monotonic() - seen["since"] >= steady else None

        return wait_for("the main window", probe, timeout)

    def wait_dialog(self, what, known, timeout):
        """The one visible dialog window of the program other than the windows in known."""

        def probe():
            for window in self.visible_windows():
                if window not in known and self.is_dialog(window):
                    return window
            return None

        return wait_for(what, probe, timeout)

    def wait_named(self, title, timeout):
        def probe():
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$", check=False)
            return int(found.split()[0]) if found.split() else None

        return wait_for(f"a window titled {title!r}", probe, timeout)

    def wait_gone(self, what, window, timeout):
        wait_for(what, lambda: window not in self.visible_windows(), timeout)

    def menu(self, main, letter, timeout=15):
        """Alt+F on the main window, then the item's access letter once the menu is open."""
        self.focus(main)
        before = set(self.visible_windows())
        self.key("alt+f")
        wait_for("the menu \"&Files\"", lambda: set(self.visible_windows()) - before, timeout)
        self.key(letter)

    def main_view_rect(self, main):
        """Where the view WB1 stands on the screen: 8 px from the left, under the menu bar."""
        x, y, width, height = self.geometry(main)
        menubar = height - 8160 // TWIPS
        return x + 120 // TWIPS, y + menubar, 11655 // TWIPS, 8055 // TWIPS
