"""Drives the real lindavo binary on an Xvfb of its own, through real X input (xdotool, XTest).

Shared by the end-to-end test, tools/render-windows.py and tools/ci-package.sh; as a program it
runs a command on an X server of its own:

    xharness.py [--window-manager] [--screen WxHxD] -- COMMAND [ARG...]

Only the standard library; the X tools come from tools/debian-packages.txt. Every wait is
bounded. The keys and clicks reach the X server as a keyboard's and a mouse's do: no window is
ever focused, activated or moved from here.
"""

import argparse
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

IMPORT = "/usr/bin/import"  # ImageMagick's, by full path: another "import" may stand first
CONVERT = "/usr/bin/convert"
TWIPS = 15  # twips per pixel


# Where a click picks the first file of the file dialog's file list filfile (left 120, top 720,
# 2775 twips wide), in pixels from the dialog's client area.
FIRST_FILE = ((120 + 2775 // 2) // TWIPS, 720 // TWIPS + 10)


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
    """An X server of our own: -displayfd lets it take a free display and say which once it is
    ready. Stopped by its process id."""

    def __init__(self, log_path, screen="1280x1024x24"):
        self.log_path = log_path
        self.screen = screen
        self.process = None
        self.display = None

    def start(self, timeout=30):
        read_end, write_end = os.pipe()
        try:
            with open(self.log_path, "ab") as log:
                self.process = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen,
                     "-nolisten", "tcp"],
                    stdout=log,
                    stderr=subprocess.STDOUT,
                    pass_fds=(write_end,),
                    preexec_fn=_die_with_parent,
                )
            os.close(write_end)
            write_end = None
            number = self._read_display(read_end, timeout)
        finally:
            if write_end is not None:
                os.close(write_end)
            os.close(read_end)
        self.display = f":{number}"
        return self

    def _read_display(self, read_end, timeout):
        text, end = b"", time.monotonic() + timeout
        while not text.endswith(b"\n"):
            left = end - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                self.stop()
                raise Failure(f"Xvfb named no display within {timeout}s")
            chunk = os.read(read_end, 64)
            if not chunk:
                raise Failure(f"Xvfb ended with status {self.process.wait()}")
            text += chunk
        return int(text)

    def stop(self):
        _stop(self.process)


class WindowManager:
    """openbox on a display, ready once it names itself on the root window."""

    def __init__(self, display, log_path):
        # A home of its own: openbox makes its cache and settings folders at start, and several
        # of them starting at once in a fresh home would share them.
        home = os.path.join(os.path.dirname(log_path), "openbox-home")
        os.makedirs(home, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=display, HOME=home)
        for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            self.env.pop(name, None)
        self.log_path = log_path
        self.process = None

    def start(self, timeout=30):
        try:
            return self._start(timeout)
        except Failure as failure:
            # Seen once in a fresh root: openbox ended at once with status 1. Its log says why;
            # a second start on the same server tells a passing hitch from a real fault.
            print(f"xharness: {failure}; starting openbox again", file=sys.stderr)
            _stop(self.process)
            return self._start(timeout)

    def _start(self, timeout):
        with open(self.log_path, "ab") as log:
            self.process = subprocess.Popen(
                ["openbox", "--sm-disable"],
                env=self.env,
                stdout=log,
                stderr=subprocess.STDOUT,
                preexec_fn=_die_with_parent,
            )

        def ready():
            if self.process.poll() is not None:
                raise Failure(f"openbox ended with status {self.process.returncode}; its log:\n"
                              f"{self._log_tail()}")
            check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True, timeout=10)
            return "window id" in check.stdout

        wait_for("openbox to manage the screen", ready, timeout)
        return self

    def _log_tail(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        _stop(self.process)


class Desktop:
    """An Xvfb, with openbox on it unless told otherwise; a context manager."""

    def __init__(self, log_dir, window_manager=True, screen="1280x1024x24"):
        self.xvfb = Xvfb(os.path.join(log_dir, "xvfb.log"), screen)
        self.wm = None
        self.window_manager = window_manager
        self.log_dir = log_dir

    @property
    def display(self):
        return self.xvfb.display

    def __enter__(self):
        self.xvfb.start()
        try:
            if self.window_manager:
                self.wm = WindowManager(self.display,
                                        os.path.join(self.log_dir, "openbox.log")).start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.wm:
            self.wm.stop()
        self.xvfb.stop()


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

    def __init__(self, display, app_log_path, scale=1):
        """scale: the program's QT_SCALE_FACTOR, device pixels per logical pixel."""
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("QT_QPA_PLATFORM", None)  # the real program on the real X server
        if scale != 1:
            self.env["QT_SCALE_FACTOR"] = str(scale)
        self.scale = scale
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

    def prop(self, window, name):
        """A property's value as xprop shows it after the "=", or None when it is not set."""
        return self._value(self.run("xprop", "-id", str(window), name, check=False))

    @staticmethod
    def _value(line):
        head, equals, value = line.strip().partition("=")
        return value.strip() if equals and "(" in head else None

    def captions(self, window):
        """_NET_WM_NAME and WM_NAME as texts, None for one that is not set."""
        return tuple(None if value is None else value.strip('"')
                     for value in (self.prop(window, "_NET_WM_NAME"),
                                   self.prop(window, "WM_NAME")))

    def wm_state(self, window):
        """"Normal", "Iconic" or "Withdrawn" from WM_STATE, None when not set."""
        found = re.search(r"window state: (\w+)", self.run("xprop", "-id", str(window),
                                                            "WM_STATE", check=False))
        return found.group(1) if found else None

    def input_focus(self):
        """The window that holds the X input focus (read only), None when no window does."""
        found = self.xdotool("getwindowfocus", check=False).strip()
        return int(found) if found.isdigit() else None

    def frame(self, window):
        """(x, y, width, height) of the whole window on the screen: the client area with the
        X border around it, or with the window manager's frame (_NET_FRAME_EXTENTS)."""
        info = self.run("xwininfo", "-id", str(window))

        def field(name):
            return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))

        # xwininfo gives the corner outside the X border, and the size inside it.
        x, y = field("Absolute upper-left X"), field("Absolute upper-left Y")
        border = field("Border width")
        width, height = field("Width") + 2 * border, field("Height") + 2 * border
        extents = self.prop(window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (
            [int(v) for v in extents.split(",")] if extents else [0, 0, 0, 0])
        return x - left, y - top, width + left + right, height + top + bottom

    def client(self, window):
        """(x, y, width, height) of the client area on the screen."""
        info = self.run("xwininfo", "-id", str(window))

        def field(name):
            return int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))

        border = field("Border width")
        return (field("Absolute upper-left X") + border, field("Absolute upper-left Y") + border,
                field("Width"), field("Height"))

    def screen_size(self):
        width, height = self.xdotool("getdisplaygeometry").split()
        return int(width), int(height)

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

    # --- input, as the devices give it: to whichever window holds the focus
    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click(self, window, x, y):
        """A click at (x, y) of the window's client area: the pointer moves there and clicks."""
        left, top, _, _ = self.client(window)
        self.xdotool("mousemove", str(left + x), str(top + y), "click", "1")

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
        """Alt+F, then the item's access letter once the menu is open. The keys go wherever
        the X input focus is: to the main window only if it holds it."""
        before = set(self.visible_windows())
        self.key("alt+f")
        wait_for("the menu \"&Files\" after Alt+F", lambda: set(self.visible_windows()) - before,
                 timeout)
        self.key(letter)

    def main_view_rect(self, main):
        """Where the view WB1 stands on the screen, in device pixels: 8 px from the left, under
        the menu bar. The menu bar's height is what the window's nominal size, as it gave it to
        the window manager (WM_NORMAL_HINTS), holds beyond the nominal client area."""
        x, y, _, _ = self.geometry(main)
        hints = self.run("xprop", "-id", str(main), "WM_NORMAL_HINTS")
        nominal = re.search(r"specified size: (\d+) by (\d+)", hints)
        if not nominal:
            raise Failure(f"the main window gives no size in WM_NORMAL_HINTS: {hints}")
        menubar = int(nominal.group(2)) - round(8160 // TWIPS * self.scale)
        left, width, height = (round(v // TWIPS * self.scale) for v in (120, 11655, 8055))
        return x + left, y + menubar, width, height


def main():
    parser = argparse.ArgumentParser(description="Runs a command on an X server of its own.")
    parser.add_argument("--window-manager", action="store_true", help="start openbox on it")
    parser.add_argument("--screen", default="1280x1024x24")
    parser.add_argument("--logs", default=None, help="folder for the servers' output")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    logs = args.logs or tempfile.mkdtemp(prefix="xharness-")
    try:
        with Desktop(logs, args.window_manager, args.screen) as desktop:
            env = dict(os.environ, DISPLAY=desktop.display)
            env.pop("WAYLAND_DISPLAY", None)
            return subprocess.run(command, env=env).returncode
    except Failure as failure:
        print(f"xharness: {failure}", file=sys.stderr)
        return 1
    finally:
        if not args.logs:
            shutil.rmtree(logs, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
