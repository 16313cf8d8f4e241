"""Drives the real lindavo binary on an Xvfb of its own, through real X input (xdotool, XTest).

Shared by the end-to-end test, tools/render-windows.py and tools/ci-package.sh; as a program it
runs a command on an X server of its own:

    xharness.py [--window-manager] [--screen WxHxD] -- COMMAND [ARG...]

The windows and the screen are read through python3-xlib (the core protocol and the Damage
extension), the keys and clicks sent with xdotool (XTest); the X tools are among the test
packages of debian/control. Every wait looks
again each time the X server reports a change to what it watches (a window mapped, unmapped or
destroyed, a property, the focus, drawing on the screen) and ends at its deadline at the latest.
The keys and clicks reach the X server as a keyboard's and a mouse's do: no window is ever
focused, activated or moved from here.
"""

import argparse
import ctypes
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import types

import Xlib.error
from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import damage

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


class XDisplay:
    """A connection of our own to the X server: reads windows, their properties and the
    screen, and wakes a wait when something it watches changes. It watches the root window's
    children coming and going, the root's properties, drawing anywhere on the screen (the
    Damage extension), and each window it was told to watch: its mapping, properties, focus.
    Window ids are plain integers."""

    SUBSTRUCTURE = X.SubstructureNotifyMask
    STRUCTURE, PROPERTY, FOCUS = X.StructureNotifyMask, X.PropertyChangeMask, X.FocusChangeMask
    VIEWABLE = X.IsViewable  # map_state

    def __init__(self, display):
        try:
            self.dpy = xdisplay.Display(display)
        except (Xlib.error.DisplayError, Xlib.error.ConnectionClosedError) as error:
            raise Failure(f"cannot open the X display {display}: {error}")
        # A window read or watched may be destroyed at any time: its errors are no failure.
        self.dpy.set_error_handler(lambda *_: None)
        self._root = self.dpy.screen().root
        self.root = self._root.id
        self.fd = self.dpy.fileno()
        self.watched = set()
        self.atoms = {}
        self.processes = []  # pidfds: a process that ends wakes a wait too
        self._root.change_attributes(event_mask=self.SUBSTRUCTURE | self.PROPERTY)
        self.damage = None
        if self.dpy.has_extension("DAMAGE"):
            self.dpy.damage_query_version()
            self.damage = self._root.damage_create(damage.DamageReportNonEmpty)
        self.dpy.sync()

    def close(self):
        for pidfd in self.processes:
            os.close(pidfd)
        self.processes = []
        if self.dpy:
            self.dpy.close()
            self.dpy = None

    def _window(self, window):
        return self.dpy.create_resource_object("window", window)

    # --- waking
    def watch(self, window):
        """Changes to the window wake a wait from now on."""
        if window not in self.watched:
            self.watched.add(window)
            self._window(window).change_attributes(
                event_mask=self.STRUCTURE | self.PROPERTY | self.FOCUS)

    def rearm(self):
        """Drawing from now on wakes a wait: the damage seen so far is forgotten. What is read
        after this (a round trip) is read after the server forgot it."""
        if self.damage:
            self.dpy.damage_subtract(self.damage)

    def watch_process(self, pid):
        """The process ending wakes a wait from now on."""
        self.processes.append(os.pidfd_open(pid))

    def wait(self, timeout):
        """Returns once events have come or a watched process has ended, or after timeout s."""
        if not self.dpy.pending_events():
            ready = select.select([self.fd] + self.processes, [], [], max(0.0, timeout))[0]
            for pidfd in set(ready) & set(self.processes):  # it wakes once
                self.processes.remove(pidfd)
                os.close(pidfd)
        while self.dpy.pending_events():
            self.dpy.next_event()

    # --- reading
    def atom(self, name):
        if name not in self.atoms:
            self.atoms[name] = self.dpy.intern_atom(name)
        return self.atoms[name]

    def property(self, window, name):
        """(type name, format, value) of the property, None when it is not set: the value is
        bytes for format 8, a list of numbers for 16 and 32."""
        try:
            found = self._window(window).get_property(self.atom(name), X.AnyPropertyType, 0,
                                                      1 << 16)
        except Xlib.error.XError:
            return None
        if not found or not found.property_type:
            return None
        value = found.value
        value = bytes(value) if found.format == 8 else list(value)
        return self.atom_name(found.property_type), found.format, value

    def atom_name(self, atom):
        try:
            return self.dpy.get_atom_name(atom)
        except Xlib.error.XError:
            return None

    def cardinals(self, window, name):
        """A 32-bit property's items (CARDINAL, ATOM, WINDOW...), None when it is not set."""
        found = self.property(window, name)
        if not found or found[1] != 32:
            return None
        return [item & 0xFFFFFFFF for item in found[2]]

    def text(self, window, name):
        found = self.property(window, name)
        if not found or found[1] != 8:
            return None
        return found[2].decode("utf-8" if found[0] == "UTF8_STRING" else "latin-1",
                               errors="replace")

    def children(self, window):
        """(parent, children) of the window, (None, []) once it is gone."""
        try:
            tree = self._window(window).query_tree()
        except Xlib.error.XError:
            return None, []
        parent = getattr(tree.parent, "id", tree.parent)
        return parent, [child.id for child in tree.children]

    def attributes(self, window):
        """The window's map_state, override_redirect, width, height and border_width; None
        once it is gone."""
        handle = self._window(window)
        try:
            attributes, geometry = handle.get_attributes(), handle.get_geometry()
        except Xlib.error.XError:
            return None
        return types.SimpleNamespace(
            map_state=attributes.map_state, override_redirect=attributes.override_redirect,
            width=geometry.width, height=geometry.height, border_width=geometry.border_width)

    def origin(self, window):
        """Where the window's client area starts on the screen (inside its X border)."""
        try:
            place = self._root.translate_coords(window, 0, 0)
        except Xlib.error.XError:
            raise Failure(f"window {window} is gone")
        return place.x, place.y

    def input_focus(self):
        focus = self.dpy.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

    def screen_size(self):
        screen = self.dpy.screen()
        return screen.width_in_pixels, screen.height_in_pixels

    def screen_rgb(self):
        """(width, height, 8-bit RGB bytes) of the whole screen."""
        width, height = self.screen_size()
        image = self._root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        formats = {f.depth: f for f in self.dpy.display.info.pixmap_formats}
        visual = self.dpy.screen().root_visual
        bits = formats[image.depth].bits_per_pixel if image.depth in formats else None
        if (bits, self.dpy.display.info.image_byte_order, self._masks(visual)) != \
                (32, X.LSBFirst, (0xFF0000, 0xFF)):
            raise Failure(f"unexpected screen layout: {bits} bits a pixel, byte order "
                          f"{self.dpy.display.info.image_byte_order}")
        bgrx = image.data
        if len(bgrx) != 4 * width * height:
            raise Failure(f"the X server gave {len(bgrx)} bytes for the screen")
        rgb = bytearray(3 * width * height)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        return width, height, bytes(rgb)

    def _masks(self, visual_id):
        for depth in self.dpy.screen().allowed_depths:
            for visual in depth.visuals:
                if visual.visual_id == visual_id:
                    return visual.red_mask, visual.blue_mask
        return None


def descendants(pid):
    """Every process below pid, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def engine_processes(pid):
    """The web engine's processes below pid (the launcher made at start is not one)."""
    found = []
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/comm") as comm:
                if comm.read().startswith("QtWebEngine"):
                    found.append(child)
        except OSError:
            pass
    return found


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


def _start_naming(args, log_path, timeout, what, env=None):
    """Starts a server that writes one line naming itself (its display, its address) to the
    file descriptor its arguments give as {fd} once it is ready: (process, the line)."""
    read_end, write_end = os.pipe()
    try:
        with open(log_path, "ab") as log:
            process = subprocess.Popen(
                [arg.replace("{fd}", str(write_end)) for arg in args],
                env=env,
                stdout=log,
                stderr=subprocess.STDOUT,
                pass_fds=(write_end,),
                preexec_fn=_die_with_parent,
            )
        os.close(write_end)
        write_end = None
        text, end = b"", time.monotonic() + timeout
        while not text.endswith(b"\n"):
            left = end - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                _stop(process)
                raise Failure(f"{args[0]} named no {what} within {timeout}s")
            chunk = os.read(read_end, 256)
            if not chunk:
                raise Failure(f"{args[0]} ended with status {process.wait()}")
            text += chunk
        return process, text.decode().strip()
    finally:
        if write_end is not None:
            os.close(write_end)
        os.close(read_end)


class Xvfb:
    """An X server of our own: -displayfd lets it take a free display and say which once it is
    ready. Stopped by its process id."""

    def __init__(self, log_path, screen="1280x1024x24"):
        self.log_path = log_path
        self.screen = screen
        self.process = None
        self.display = None

    def start(self, timeout=30):
        self.process, number = _start_naming(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", self.screen, "-nolisten", "tcp"],
            self.log_path, timeout, "display")
        self.display = f":{int(number)}"
        return self

    def stop(self):
        _stop(self.process)


class SessionBus:
    """A D-Bus session bus of our own, as a desktop session has one: a dbus-daemon that its
    services, started on demand, see with the environment given. Stopped by its process id
    (dbus-run-session, killed, leaves its bus and its command running)."""

    def __init__(self, log_path, env=None):
        self.log_path = log_path
        self.env = env
        self.process = None
        self.address = None

    def start(self, timeout=30):
        self.process, self.address = _start_naming(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], self.log_path,
            timeout, "address", self.env)
        return self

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


# What points a program at the caller's own session: its home and settings, its runtime folder
# (where the accessibility bus keeps its socket), its buses and its displays.
SESSION_VARIABLES = ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                     "XDG_DATA_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS",
                     "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")


class PrivateSession:
    """A session of its own for everything a test starts, whatever the caller's environment
    holds: a fresh HOME and XDG_RUNTIME_DIR, and a session bus of its own that knows only the
    test's display, so that an accessibility bus started on demand keeps its socket in the
    private runtime folder and names itself on the test's X server. While it lives it is this
    process's environment, which every program started from here inherits."""

    def __init__(self, log_dir, display):
        self.log_dir = log_dir
        self.display = display
        self.folder = None
        self.bus = None
        self.saved = None

    def __enter__(self):
        self.folder = tempfile.mkdtemp(prefix="lindavo-session-")
        home, runtime = os.path.join(self.folder, "home"), os.path.join(self.folder, "runtime")
        os.mkdir(home, 0o700)
        os.mkdir(runtime, 0o700)
        self.saved = {name: os.environ.get(name) for name in SESSION_VARIABLES}
        for name in SESSION_VARIABLES:
            os.environ.pop(name, None)
        os.environ.update(HOME=home, XDG_RUNTIME_DIR=runtime, DISPLAY=self.display)
        try:
            self.bus = SessionBus(os.path.join(self.log_dir, "bus.log"), dict(os.environ))
            self.bus.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        return self

    def __exit__(self, *exc):
        if self.bus:
            self.bus.stop()
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        shutil.rmtree(self.folder, ignore_errors=True)


class Desktop:
    """An Xvfb, with openbox on it unless told otherwise, in a private session of its own; a
    context manager."""

    def __init__(self, log_dir, window_manager=True, screen="1280x1024x24"):
        self.xvfb = Xvfb(os.path.join(log_dir, "xvfb.log"), screen)
        self.wm = None
        self.session = None
        self.window_manager = window_manager
        self.log_dir = log_dir

    @property
    def display(self):
        return self.xvfb.display

    def __enter__(self):
        self.xvfb.start()
        try:
            self.session = PrivateSession(self.log_dir, self.display).__enter__()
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
        if self.session:
            self.session.__exit__(*exc)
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


def run_program_test(binary, artefacts, work_prefix, make_test, start_timeout,
                     window_manager=True, screen="1280x1024x24", scale=1, prepare=None):
    """Starts the program at binary on a desktop of its own, in a fresh work folder, and runs
    make_test(session, main window, work folder).run(); prepare(), if given, runs on that
    desktop before the program starts. Returns 0 when it passed; on a failure 1, after printing
    what failed, the windows seen, a screenshot (kept in artefacts as e2e-failure.png) and the
    program's output."""
    os.makedirs(artefacts, exist_ok=True)
    for old in ("e2e-failure.png", "lindavo.log", "xvfb.log", "openbox.log", "bus.log"):
        if os.path.exists(os.path.join(artefacts, old)):
            os.remove(os.path.join(artefacts, old))
    work = tempfile.mkdtemp(prefix=work_prefix)
    try:
        with Desktop(artefacts, window_manager, screen) as desktop:
            print(f"== X server on {desktop.display}, {screen}, scale {scale}, "
                  f"{'openbox' if window_manager else 'no window manager'}", flush=True)
            session = Session(desktop.display, os.path.join(artefacts, "lindavo.log"), scale)
            test = None
            try:
                if prepare:
                    prepare()
                session.start(os.path.abspath(binary), work)
                main_window = session.wait_main_window(start_timeout)
                print(f"== main window {main_window} at {session.geometry(main_window)}",
                      flush=True)
                test = make_test(session, main_window, work)
                test.run()
            except (Failure, OSError, subprocess.SubprocessError) as failure:
                _report(failure, session, getattr(test, "shot", None), artefacts)
                return 1
            finally:
                session.stop()
        print("== passed", flush=True)
        return 0
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


def _report(failure, session, last_shot, artefacts):
    print(f"FAILED: {failure}", file=sys.stderr)
    print("windows seen:\n" + session.describe_windows(), file=sys.stderr)
    try:
        shot = session.screenshot()
    except Exception:  # the failure already says what went wrong
        shot = last_shot
    if shot:
        path = os.path.join(artefacts, "e2e-failure.png")
        shot.save_png(path)
        print(f"screenshot: {path}", file=sys.stderr)
    print("--- output of lindavo:\n" + session.app_log_tail(), file=sys.stderr)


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
