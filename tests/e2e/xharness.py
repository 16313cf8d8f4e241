"""Drives the real lindavo binary on an Xvfb of its own, through real X input (xdotool, XTest).

Shared by the end-to-end test, tools/render-windows.py and tools/ci-package.sh; as a program it
runs a command on an X server of its own:

    xharness.py [--window-manager] [--screen WxHxD] -- COMMAND [ARG...]

Only the standard library: the windows are read through Xlib (ctypes), the keys and clicks
sent with xdotool (XTest); the X tools come from tools/debian-packages.txt. Every wait looks
again each time the X server reports a change to what it watches (a window mapped, unmapped or
destroyed, a property, the focus, drawing on the screen) and ends at its deadline at the latest.
The keys and clicks reach the X server as a keyboard's and a mouse's do: no window is ever
focused, activated or moved from here.
"""

import argparse
import ctypes
from ctypes import POINTER, byref, c_char_p, c_int, c_long, c_uint, c_ulong, c_void_p
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CONVERT = "/usr/bin/convert"
TWIPS = 15  # twips per pixel


# Where a click picks the first file of the file dialog's file list filfile (left 120, top 720,
# 2775 twips wide), in pixels from the dialog's client area.
FIRST_FILE = ((120 + 2775 // 2) // TWIPS, 720 // TWIPS + 10)


class Failure(Exception):
    pass


def wait_for(what, probe, timeout, interval=0.2, wake=None):
    """Calls probe() until it gives a true value, which is returned; fails after timeout s.
    With wake (an XDisplay) it looks again whenever the X server reports a change; without,
    every interval s."""
    end = time.monotonic() + timeout
    while True:
        if wake:
            wake.rearm()
        value = probe()
        if value:
            return value
        left = end - time.monotonic()
        if left <= 0:
            raise Failure(f"waited {timeout}s for {what}")
        if wake:
            wake.wait(left)
        else:
            time.sleep(min(interval, left))


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", c_int), ("y", c_int), ("width", c_int), ("height", c_int),
                ("border_width", c_int), ("depth", c_int), ("visual", c_void_p),
                ("root", c_ulong), ("class_", c_int), ("bit_gravity", c_int),
                ("win_gravity", c_int), ("backing_store", c_int), ("backing_planes", c_ulong),
                ("backing_pixel", c_ulong), ("save_under", c_int), ("colormap", c_ulong),
                ("map_installed", c_int), ("map_state", c_int), ("all_event_masks", c_long),
                ("your_event_mask", c_long), ("do_not_propagate_mask", c_long),
                ("override_redirect", c_int), ("screen", c_void_p)]


class _Image(ctypes.Structure):
    _fields_ = [("width", c_int), ("height", c_int), ("xoffset", c_int), ("format", c_int),
                ("data", c_void_p), ("byte_order", c_int), ("bitmap_unit", c_int),
                ("bitmap_bit_order", c_int), ("bitmap_pad", c_int), ("depth", c_int),
                ("bytes_per_line", c_int), ("bits_per_pixel", c_int), ("red_mask", c_ulong),
                ("green_mask", c_ulong), ("blue_mask", c_ulong)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)


def _xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = c_void_p
    x.XOpenDisplay.argtypes = [c_char_p]
    for name in ("XCloseDisplay", "XConnectionNumber", "XPending", "XDefaultScreen"):
        getattr(x, name).argtypes = [c_void_p]
    x.XDefaultRootWindow.restype = c_ulong
    x.XDefaultRootWindow.argtypes = [c_void_p]
    x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [c_void_p, c_int]
    x.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
    x.XSync.argtypes = [c_void_p, c_int]
    x.XNextEvent.argtypes = [c_void_p, c_void_p]
    x.XSetErrorHandler.restype = c_void_p
    x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    x.XInternAtom.restype = c_ulong
    x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
    x.XGetAtomName.restype = c_void_p
    x.XGetAtomName.argtypes = [c_void_p, c_ulong]
    x.XFree.argtypes = [c_void_p]
    x.XGetWindowProperty.argtypes = [
        c_void_p, c_ulong, c_ulong, c_long, c_long, c_int, c_ulong, POINTER(c_ulong),
        POINTER(c_int), POINTER(c_ulong), POINTER(c_ulong), POINTER(c_void_p)]
    x.XQueryTree.argtypes = [c_void_p, c_ulong, POINTER(c_ulong), POINTER(c_ulong),
                             POINTER(c_void_p), POINTER(c_uint)]
    x.XGetWindowAttributes.argtypes = [c_void_p, c_ulong, POINTER(_WindowAttributes)]
    x.XTranslateCoordinates.argtypes = [c_void_p, c_ulong, c_ulong, c_int, c_int,
                                        POINTER(c_int), POINTER(c_int), POINTER(c_ulong)]
    x.XGetInputFocus.argtypes = [c_void_p, POINTER(c_ulong), POINTER(c_int)]
    x.XGetImage.restype = POINTER(_Image)
    x.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
    return x


def _xdamage():
    damage = ctypes.CDLL("libXdamage.so.1")
    damage.XDamageQueryExtension.argtypes = [c_void_p, POINTER(c_int), POINTER(c_int)]
    damage.XDamageCreate.restype = c_ulong
    damage.XDamageCreate.argtypes = [c_void_p, c_ulong, c_int]
    damage.XDamageSubtract.argtypes = [c_void_p, c_ulong, c_ulong, c_ulong]
    return damage


class XDisplay:
    """A connection of our own to the X server: reads windows, their properties and the
    screen, and wakes a wait when something it watches changes. It watches the root window's
    children coming and going, the root's properties, drawing anywhere on the screen (the
    Damage extension), and each window it was told to watch: its mapping, properties, focus."""

    SUBSTRUCTURE, STRUCTURE, PROPERTY, FOCUS = 1 << 19, 1 << 17, 1 << 22, 1 << 21
    VIEWABLE = 2  # map_state
    DAMAGE_NON_EMPTY = 3

    def __init__(self, display):
        self.x = _xlib()
        # A window read or watched may be destroyed at any time: its errors are no failure.
        self._on_error = _ERROR_HANDLER(lambda _display, _event: 0)
        self.x.XSetErrorHandler(self._on_error)
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise Failure(f"cannot open the X display {display}")
        self.root = self.x.XDefaultRootWindow(self.dpy)
        self.fd = self.x.XConnectionNumber(self.dpy)
        self.event = ctypes.create_string_buffer(192)  # an XEvent
        self.watched = set()
        self.atoms = {}
        self.processes = []  # pidfds: a process that ends wakes a wait too
        self.x.XSelectInput(self.dpy, self.root, self.SUBSTRUCTURE | self.PROPERTY)
        self.damage_lib, self.damage = _xdamage(), 0
        base, error = c_int(), c_int()
        if self.damage_lib.XDamageQueryExtension(self.dpy, byref(base), byref(error)):
            self.damage = self.damage_lib.XDamageCreate(self.dpy, self.root,
                                                        self.DAMAGE_NON_EMPTY)
        self.x.XSync(self.dpy, 0)

    def close(self):
        for pidfd in self.processes:
            os.close(pidfd)
        self.processes = []
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

    # --- waking
    def watch(self, window):
        """Changes to the window wake a wait from now on."""
        if window not in self.watched:
            self.watched.add(window)
            self.x.XSelectInput(self.dpy, window, self.STRUCTURE | self.PROPERTY | self.FOCUS)

    def rearm(self):
        """Drawing from now on wakes a wait: the damage seen so far is forgotten. What is read
        after this (a round trip) is read after the server forgot it."""
        if self.damage:
            self.damage_lib.XDamageSubtract(self.dpy, self.damage, 0, 0)

    def watch_process(self, pid):
        """The process ending wakes a wait from now on."""
        self.processes.append(os.pidfd_open(pid))

    def wait(self, timeout):
        """Returns once events have come or a watched process has ended, or after timeout s."""
        if not self.x.XPending(self.dpy):
            ready = select.select([self.fd] + self.processes, [], [], max(0.0, timeout))[0]
            for pidfd in set(ready) & set(self.processes):  # it wakes once
                self.processes.remove(pidfd)
                os.close(pidfd)
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, self.event)

    # --- reading
    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.x.XInternAtom(self.dpy, name.encode(), 0)
        return self.atoms[name]

    def property(self, window, name):
        """(type name, format, raw bytes) of the property, None when it is not set."""
        kind, fmt, count, after = c_ulong(), c_int(), c_ulong(), c_ulong()
        data = c_void_p()
        status = self.x.XGetWindowProperty(
            self.dpy, window, self.atom(name), 0, 1 << 16, 0, 0, byref(kind), byref(fmt),
            byref(count), byref(after), byref(data))
        if status != 0 or not kind.value:
            if data.value:
                self.x.XFree(data)
            return None
        # Xlib hands 32-bit items as longs.
        size = count.value * {8: 1, 16: ctypes.sizeof(ctypes.c_short),
                              32: ctypes.sizeof(c_long)}[fmt.value]
        raw = ctypes.string_at(data, size) if data.value else b""
        if data.value:
            self.x.XFree(data)
        return self.atom_name(kind.value), fmt.value, raw

    def atom_name(self, atom):
        name = self.x.XGetAtomName(self.dpy, atom)
        if not name:
            return None
        text = ctypes.string_at(name).decode()
        self.x.XFree(name)
        return text

    def cardinals(self, window, name):
        """A 32-bit property's items (CARDINAL, ATOM, WINDOW...), None when it is not set."""
        found = self.property(window, name)
        if not found or found[1] != 32:
            return None
        size = ctypes.sizeof(c_long)
        return [int.from_bytes(found[2][i:i + size], sys.byteorder, signed=False) & 0xFFFFFFFF
                for i in range(0, len(found[2]), size)]

    def text(self, window, name):
        found = self.property(window, name)
        if not found or found[1] != 8:
            return None
        return found[2].decode("utf-8" if found[0] == "UTF8_STRING" else "latin-1",
                               errors="replace")

    def children(self, window):
        root, parent, children, count = c_ulong(), c_ulong(), c_void_p(), c_uint()
        if not self.x.XQueryTree(self.dpy, window, byref(root), byref(parent), byref(children),
                                 byref(count)):
            return None, []
        found = list(ctypes.cast(children, POINTER(c_ulong))[:count.value]) if count.value else []
        if children.value:
            self.x.XFree(children)
        return parent.value, found

    def attributes(self, window):
        attributes = _WindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, byref(attributes)):
            return None
        return attributes

    def origin(self, window):
        """Where the window's client area starts on the screen (inside its X border)."""
        x, y, child = c_int(), c_int(), c_ulong()
        if not self.x.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, byref(x),
                                            byref(y), byref(child)):
            raise Failure(f"window {window} is gone")
        return x.value, y.value

    def input_focus(self):
        focus, revert = c_ulong(), c_int()
        self.x.XGetInputFocus(self.dpy, byref(focus), byref(revert))
        return focus.value

    def screen_size(self):
        screen = self.x.XDefaultScreen(self.dpy)
        return self.x.XDisplayWidth(self.dpy, screen), self.x.XDisplayHeight(self.dpy, screen)

    def screen_rgb(self):
        """(width, height, 8-bit RGB bytes) of the whole screen."""
        width, height = self.screen_size()
        image = self.x.XGetImage(self.dpy, self.root, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            raise Failure("the X server gave no image of the screen")
        try:
            i = image.contents
            if (i.bits_per_pixel, i.bytes_per_line, i.red_mask, i.blue_mask) != \
                    (32, 4 * width, 0xFF0000, 0xFF) or i.byte_order != 0:
                raise Failure(f"unexpected screen layout: {i.bits_per_pixel} bits a pixel, "
                              f"byte order {i.byte_order}")
            bgrx = ctypes.string_at(i.data, 4 * width * height)
        finally:
            self.x.XFree(image.contents.data)
            self.x.XFree(image)
        rgb = bytearray(3 * width * height)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        return width, height, bytes(rgb)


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

        x = XDisplay(self.env["DISPLAY"])
        x.watch_process(self.process.pid)

        def ready():
            if self.process.poll() is not None:
                raise Failure(f"openbox ended with status {self.process.returncode}; its log:\n"
                              f"{self._log_tail()}")
            return x.cardinals(x.root, "_NET_SUPPORTING_WM_CHECK")

        try:
            # openbox names itself on the root window, a change of the root's properties,
            # or ends.
            wait_for("openbox to manage the screen", ready, timeout, wake=x)
        finally:
            x.close()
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
        self.x = XDisplay(display)

    # --- the program
    def start(self, binary, cwd, env=None):
        with open(self.app_log_path, "ab") as log:
            self.app = subprocess.Popen(
                [binary],
                cwd=cwd,
                env=env or self.env,
                stdout=log,
                stderr=subprocess.STDOUT,
                preexec_fn=_die_with_parent,
            )
        self.x.watch_process(self.app.pid)

    def running(self):
        return self.app is not None and self.app.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program still runs {timeout}s later")

    def stop(self):
        _stop(self.app)
        self.x.close()

    def app_log_tail(self, lines=40):
        try:
            with open(self.app_log_path, errors="replace") as log:
                return "".join(log.readlines()[-lines:])
        except OSError:
            return ""

    def wait(self, what, probe, timeout):
        """wait_for, looking again at each change the X server reports."""
        return wait_for(what, probe, timeout, wake=self.x)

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

    # --- the windows, read from the X server
    def _windows_of_program(self, window):
        """The program's windows at and below window, in the order of the window tree."""
        found = []
        instance = self.x.text(window, "WM_CLASS")
        if instance is not None and instance.split("\0")[0] == "lindavo":
            found.append(window)
            self.x.watch(window)
        for child in self.x.children(window)[1]:
            found += self._windows_of_program(child)
        return found

    def visible_windows(self):
        """The program's windows that the screen shows (mapped, and every parent mapped)."""
        visible = []
        for window in self._windows_of_program(self.x.root):
            attributes = self.x.attributes(window)
            if attributes and attributes.map_state == XDisplay.VIEWABLE:
                visible.append(window)
        return visible

    def name(self, window):
        return next((n for n in self.captions(window) if n is not None), "")

    def geometry(self, window):
        """(x, y, width, height) of the client area on the screen."""
        return self.client(window)

    def is_dialog(self, window):
        types = self.x.cardinals(window, "_NET_WM_WINDOW_TYPE") or []
        return self.x.atom("_NET_WM_WINDOW_TYPE_DIALOG") in types

    def captions(self, window):
        """_NET_WM_NAME and WM_NAME as texts, None for one that is not set."""
        return self.x.text(window, "_NET_WM_NAME"), self.x.text(window, "WM_NAME")

    def wm_state(self, window):
        """"Normal", "Iconic" or "Withdrawn" from WM_STATE, None when not set."""
        state = self.x.cardinals(window, "WM_STATE")
        return {0: "Withdrawn", 1: "Normal", 3: "Iconic"}.get(state[0]) if state else None

    def input_focus(self):
        """The window that holds the X input focus (read only), or the program's window that
        holds the one that does; None when no window does."""
        focus = self.x.input_focus()
        window = focus
        while window > 1:  # 0 None, 1 PointerRoot
            if self.x.text(window, "WM_CLASS") is not None:
                return window
            parent = self.x.children(window)[0]
            window = parent if parent and parent != self.x.root else 0
        return focus if focus > 1 else None

    def _border(self, window):
        attributes = self.x.attributes(window)
        if not attributes:
            raise Failure(f"window {window} is gone")
        return attributes

    def frame(self, window):
        """(x, y, width, height) of the whole window on the screen: the client area with the
        X border around it, or with the window manager's frame (_NET_FRAME_EXTENTS)."""
        x, y, width, height = self.client(window)
        border = self._border(window).border_width
        left, right, top, bottom = self.x.cardinals(window, "_NET_FRAME_EXTENTS") or [0] * 4
        return (x - border - left, y - border - top, width + 2 * border + left + right,
                height + 2 * border + top + bottom)

    def client(self, window):
        """(x, y, width, height) of the client area on the screen."""
        attributes = self._border(window)
        x, y = self.x.origin(window)
        return x, y, attributes.width, attributes.height

    def screen_size(self):
        return self.x.screen_size()

    def describe_windows(self):
        lines = []
        for window in self.visible_windows():
            try:
                place = self.geometry(window)
            except Failure:
                place = "?"
            kind = "dialog" if self.is_dialog(window) else "other"
            lines.append(f"  window {window} {kind} name={self.name(window)!r} at {place}")
        return "\n".join(lines) or "  no visible window of lindavo"

    def screenshot(self):
        width, height, rgb = self.x.screen_rgb()
        return Screenshot(b"P6\n%d %d\n255\n" % (width, height) + rgb)

    # --- input, as the devices give it: to whichever window holds the focus
    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text):
        self.xdotool("type", text)

    def caught_up(self, window, timeout):
        """Presses Shift, which changes nothing, and waits until the program has noted it as the
        user's last input time on the window (_NET_WM_USER_TIME): by then it has handled every
        event the X server gave it before, and sent what it does in answer to them."""
        holder = self.x.cardinals(window, "_NET_WM_USER_TIME_WINDOW")
        holder = holder[0] if holder else window
        self.x.watch(holder)
        before = self.x.cardinals(holder, "_NET_WM_USER_TIME")
        self.key("shift")
        self.wait("the program to note the Shift key",
                  lambda: self.x.cardinals(holder, "_NET_WM_USER_TIME") not in (None, before),
                  timeout)

    def click(self, window, x, y):
        """A click at (x, y) of the window's client area: the pointer moves there and clicks."""
        left, top, _, _ = self.client(window)
        self.xdotool("mousemove", str(left + x), str(top + y), "click", "1")

    # --- the windows of the program
    def wait_main_window(self, timeout):
        """The program's one window, once the screen shows it. The program keeps that native
        window: a window replaced later fails the checks that follow on this one."""

        def probe():
            if not self.running():
                raise Failure(f"the program ended with status {self.app.returncode}")
            windows = self.visible_windows()
            return windows[0] if len(windows) == 1 else None

        return self.wait("the main window", probe, timeout)

    def wait_new_window(self, what, known, timeout, dialog=False):
        """A visible window of the program other than the windows in known; with dialog, one
        of type dialog."""

        def probe():
            for window in self.visible_windows():
                if window not in known and (not dialog or self.is_dialog(window)):
                    return window
            return None

        return self.wait(what, probe, timeout)

    def wait_dialog(self, what, known, timeout):
        """The one visible dialog window of the program other than the windows in known."""
        return self.wait_new_window(what, known, timeout, dialog=True)

    def wait_named(self, title, timeout):
        def probe():
            return next((w for w in self.visible_windows() if self.name(w) == title), None)

        return self.wait(f"a window titled {title!r}", probe, timeout)

    def wait_gone(self, what, window, timeout):
        self.wait(what, lambda: window not in self.visible_windows(), timeout)

    def menu(self, main, letter, timeout=15):
        """Alt+F, then the item's access letter once the menu is open. The keys go wherever
        the X input focus is: to the main window only if it holds it."""
        before = set(self.visible_windows())
        self.key("alt+f")
        self.wait_new_window("the menu \"&Files\" after Alt+F", before, timeout)
        self.key(letter)

    def main_view_rect(self, main):
        """Where the view WB1 stands on the screen, in device pixels: 8 px from the left, under
        the menu bar. The menu bar's height is what the window's nominal size, as it gave it to
        the window manager (WM_NORMAL_HINTS), holds beyond the nominal client area."""
        x, y, _, _ = self.geometry(main)
        hints = self.x.cardinals(main, "WM_NORMAL_HINTS")
        us_size, p_size = 1 << 1, 1 << 3
        if not hints or len(hints) < 5 or not hints[0] & (us_size | p_size):
            raise Failure(f"the main window gives no size in WM_NORMAL_HINTS: {hints}")
        menubar = hints[4] - round(8160 // TWIPS * self.scale)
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
