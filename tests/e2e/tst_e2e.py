#!/usr/bin/python3
"""The real lindavo binary, driven by the keyboard alone as a user would, on an X server of its
own, with openbox on it or with no window manager at all.

    tst_e2e.py --binary PATH/lindavo --artefacts DIR [--no-window-manager]
               [--screen WxHxD] [--scale N]

Only X input reaches the program (xdotool through XTest, to whichever window holds the X input
focus); no window is ever focused, activated or moved from here. What the program shows is read
back from the X server: the windows' properties and places, and screenshots. On a failure the
last screenshot and the program's output are kept in DIR.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, colour_close, hex_colour, run_program_test  # noqa: E402

START_TIMEOUT = 90  # the first start of the web engine is slow on a loaded machine
STEP_TIMEOUT = 30

FIRST_COLOUR = (0x12, 0xAB, 0x34)
SECOND_COLOUR = (0xA0, 0x1B, 0x7C)


def write_page(path, colour):
    with open(path, "w", encoding="utf-8") as page:
        page.write(
            "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; "
            f"background: {hex_colour(colour)}; }}</style></head><body></body></html>\n"
        )


class EndToEnd:
    def __init__(self, session, main, work, window_manager):
        self.s = session
        self.main = main
        self.work = work
        self.window_manager = window_manager
        self.shot = None

    def step(self, text):
        print(f"== {text}", flush=True)

    # --- what the X server shows
    def expect(self, what, mismatch, timeout=STEP_TIMEOUT):
        """Waits until mismatch() gives None, looking again at each change the X server
        reports (a window moved, a property, drawing on the screen); fails at the deadline with
        what it said last. A window may be placed, framed and painted after it is mapped."""
        last = []

        def probe():
            last[:] = [mismatch()]
            return last[0] is None

        try:
            self.s.wait(what, probe, timeout)
        except Failure as failure:
            raise Failure(f"{failure}; last seen: {last[0]}")

    def expect_focus(self, window, what):
        """The window holds the X input focus: where the user's next key goes."""

        def mismatch():
            focus = self.s.input_focus()
            if focus == window:
                return None
            active = self.s.x.cardinals(self.s.x.root, "_NET_ACTIVE_WINDOW")
            return (f"the focus is on window {focus}; the window manager's active window: "
                    f"{active[0] if active else None}")

        self.expect(f"{what} to hold the keyboard focus", mismatch)

    def expect_captions(self, window, what, caption):
        names = self.s.captions(window)
        if names != (caption, caption):
            raise Failure(f"{what}: _NET_WM_NAME, WM_NAME are {names}, not {caption!r} for both")

    def centre_mismatch(self, window, what):
        """The whole window, border included, in the middle of the screen within a pixel."""
        x, y, width, height = self.s.frame(window)
        screen_width, screen_height = self.s.screen_size()
        if abs(2 * x + width - screen_width) > 2 or abs(2 * y + height - screen_height) > 2:
            return (f"{what} stands at {x},{y} {width}x{height} on a screen of "
                    f"{screen_width}x{screen_height}: not centred")
        return None

    def border_mismatch(self, window, what):
        """One line of pixels around the client area, of one colour that stands out against the
        client area inside and the window under it."""
        self.shot = self.s.screenshot()
        x, y, width, height = self.s.frame(window)
        cx, cy, cwidth, cheight = self.s.client(window)
        widths = (cx - x, cy - y, x + width - cx - cwidth, y + height - cy - cheight)
        if widths != (1, 1, 1, 1):
            return f"{what}: border widths left, top, right, bottom {widths}, not 1"
        line = self.shot.pixel(x, y + height // 2)
        ring = [(x, y + i) for i in range(0, height, 7)] + \
               [(x + width - 1, y + i) for i in range(0, height, 7)] + \
               [(x + i, y) for i in range(0, width, 7)] + \
               [(x + i, y + height - 1) for i in range(0, width, 7)]
        for px, py in ring:
            if not colour_close(self.shot.pixel(px, py), line):
                return (f"{what}: the border is {hex_colour(line)} at ({x}, {y + height // 2}) "
                        f"but {hex_colour(self.shot.pixel(px, py))} at ({px}, {py})")
        # Inside on every side, and outside where the main window lies under it (without a
        # window manager the main window does not fill the screen: the bare root is black).
        middle_y, middle_x = y + height // 2, x + width // 2
        beside = [(x + 1, middle_y), (x + width - 2, middle_y), (middle_x, y + height - 2),
                  (x - 1, y + 8)]
        for px, py in beside:
            if colour_close(self.shot.pixel(px, py), line, tolerance=24):
                return (f"{what}: the border {hex_colour(line)} does not stand out: "
                        f"{hex_colour(self.shot.pixel(px, py))} at ({px}, {py})")
        return None

    def view_mismatch(self, colour):
        """None when the page's colour fills the view's place and stops at its edges."""
        self.shot = self.s.screenshot()
        left, top, width, height = self.s.main_view_rect(self.main)
        # A scaled view may reach past the screen: what the screen shows of it.
        right = min(left + width, self.shot.width + 1)
        bottom = min(top + height, self.shot.height + 1)
        inside = [
            (x, y)
            for x in list(range(left + 1, right - 1, 16)) + [right - 2]
            for y in list(range(top + 1, bottom - 1, 16)) + [bottom - 2]
        ]
        for x, y in inside:
            seen = self.shot.pixel(x, y)
            if not colour_close(seen, colour):
                return f"{hex_colour(seen)} at ({x}, {y}) inside the view"
        # Just outside the view: the window's own background, not the page.
        outside = [
            (left - 4, top + 100),
            (left + width + 3, top + 100),
            (left + 100, top + height + 3),
        ]
        for x, y in outside:
            if x < self.shot.width and y < self.shot.height and \
                    colour_close(self.shot.pixel(x, y), colour):
                return f"the page's colour outside the view at ({x}, {y})"
        return None

    def expect_view(self, colour, timeout=STEP_TIMEOUT):
        self.step(f"the view shows {hex_colour(colour)} at its place")
        self.expect(f"the view to show {hex_colour(colour)}", lambda: self.view_mismatch(colour),
                    timeout)

    # --- the user's steps, keys only
    def secondary_window(self, letter, what):
        """Alt+F and the letter; the window that opens is centred, thinly bordered, with no
        caption, and takes the keys."""
        self.s.menu(self.main, letter)
        return self.secondary_window_shown(what)

    def secondary_window_shown(self, what):
        window = self.s.wait_dialog(f"{what} to open", {self.main}, STEP_TIMEOUT)
        self.expect_focus(window, what)
        self.expect_captions(window, what, "")
        self.expect(f"{what} to stand centred", lambda: self.centre_mismatch(window, what))
        self.expect(f"{what} to show its thin border", lambda: self.border_mismatch(window, what))
        return window

    def back_to_main(self, what, window):
        self.s.wait_gone(f"{what} to close", window, STEP_TIMEOUT)
        self.expect_focus(self.main, f"the main window after {what} closed")

    def confirm_typed_name(self, name):
        dialog = self.secondary_window("a", "the file dialog")
        self.s.key("Tab")  # from the file list to the name box
        self.s.type(name)
        self.s.key("Return")
        self.s.wait_gone("the file dialog to close after Enter", dialog, STEP_TIMEOUT)

    def minimise_comes_back(self, box):
        """Asked to minimise the box as a task bar would, the window manager hides the box and
        the main window under it: both come back at once."""
        self.s.xdotool("windowminimize", str(box))

        def back():
            visible = self.s.visible_windows()
            return box in visible and self.main in visible and all(
                self.s.wm_state(w) == "Normal" for w in (box, self.main))

        self.s.wait("the minimised warning box and the main window to come back", back,
                    STEP_TIMEOUT)
        self.expect_focus(box, "the warning box after it came back")
        # The main window's showing again makes the program ask for the focus once more; a
        # key that closes the box before it has asked leaves openbox focusing a window of its
        # own (seen under the sanitized build). A user's next key comes later than that.
        self.s.caught_up(box, STEP_TIMEOUT)

    def enter_and_esc_leave_open(self, info):
        """Enter and Esc, then the menu key: the agreement's context menu opens. The program
        handles its keys in turn, so once the menu shows, whatever Enter and Esc did is done."""
        known = set(self.s.visible_windows())

        def menu_shown():
            if info not in self.s.visible_windows():
                raise Failure("Enter or Esc closed the information window")
            return next((w for w in self.s.visible_windows() if w not in known), None)

        self.s.key("Return", "Escape", "Menu")
        menu = self.s.wait("the agreement's context menu after Enter, Esc and the menu key",
                           menu_shown, STEP_TIMEOUT)
        self.s.key("Escape")
        self.s.wait_gone("the context menu to close after Esc", menu, STEP_TIMEOUT)
        self.expect_focus(info, "the information window after its context menu closed")

    def end_program(self, timeout=STEP_TIMEOUT):
        """Alt+F, E: the program ends within timeout s, with status 0."""
        self.s.menu(self.main, "e")
        status = self.s.wait_exit(timeout)
        if status != 0:
            raise Failure(f"the program ended with status {status}")

    def run(self):
        self.step("the main window: empty captions, the keyboard focus")
        self.expect_captions(self.main, "the main window", "")
        self.expect_focus(self.main, "the main window at start")

        page = os.path.join(self.work, "pagina.html")
        write_page(page, FIRST_COLOUR)
        self.step("Alt+F, A; Tab; the page's full name typed; Enter")
        self.confirm_typed_name(page)
        self.expect_focus(self.main, "the main window after the file dialog closed")
        self.expect_view(FIRST_COLOUR)

        # The same name with new contents: only a new navigation can show the second colour.
        self.step("the page rewritten; Alt+F, A; Esc")
        write_page(page, SECOND_COLOUR)
        dialog = self.secondary_window("a", "the file dialog")
        self.s.key("Escape")
        self.back_to_main("the file dialog", dialog)
        self.expect_view(SECOND_COLOUR)

        self.step("Alt+F, A; a missing name typed; Enter: warning [6]")
        self.confirm_typed_name(os.path.join(self.work, "mancante.html"))
        box = self.s.wait_named("Errore", STEP_TIMEOUT)
        self.expect_focus(box, "the warning box")
        self.expect_captions(box, "the warning box", "Errore")
        if self.window_manager:
            self.minimise_comes_back(box)
        self.s.key("Return")
        self.back_to_main("the warning box", box)
        self.expect_view(SECOND_COLOUR)  # the view is left as it was

        self.step("Alt+F, I: the information window; Enter and Esc leave it open")
        info = self.secondary_window("i", "the information window")
        self.enter_and_esc_leave_open(info)

        self.step("Alt+E closes the information window")
        self.s.key("alt+e")
        self.back_to_main("the information window", info)

        self.step("Alt+F, E ends the program with status 0")
        self.end_program()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--no-window-manager", action="store_true")
    parser.add_argument("--screen", default="1280x1024x24")
    parser.add_argument("--scale", type=int, default=1, help="the program's QT_SCALE_FACTOR")
    args = parser.parse_args()
    window_manager = not args.no_window_manager
    return run_program_test(
        args.binary, args.artefacts, "lindavo-e2e-",
        lambda session, main, work: EndToEnd(session, main, work, window_manager),
        START_TIMEOUT, window_manager, args.screen, args.scale)


if __name__ == "__main__":
    sys.exit(main())
