#!/usr/bin/env python3
"""The real lindavo binary, driven as a user would, on an Xvfb of its own.

    tst_e2e.py --binary PATH/lindavo --artefacts DIR

Only X input reaches the program (xdotool through XTest); what it shows is read back from
screenshots of the display. On a failure the last screenshot and the program's output are kept
in DIR.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import Failure, Session, Xvfb, colour_close, hex_colour, wait_for  # noqa: E402

START_TIMEOUT = 90  # the first start of the web engine is slow on a loaded machine
STEP_TIMEOUT = 30

FIRST_COLOUR = (0x12, 0xAB, 0x34)
SECOND_COLOUR = (0xA0, 0x1B, 0x7C)

# The name box of the file dialog, txtnomefile: left 120, top 360, 2775 x 285 twips.
NAME_BOX = ((120 + 2775 // 2) // 15, (360 + 285 // 2) // 15)
# The button CommandEsci of the information window: left 6480, top 3120, 615 x 375 twips.
COMMAND_ESCI = ((6480 + 615 // 2) // 15, (3120 + 375 // 2) // 15)


def write_page(path, colour):
    with open(path, "w", encoding="utf-8") as page:
        page.write(
            "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; "
            f"background: {hex_colour(colour)}; }}</style></head><body></body></html>\n"
        )


class EndToEnd:
    def __init__(self, session, main, work):
        self.s = session
        self.main = main
        self.work = work
        self.shot = None

    def step(self, text):
        print(f"== {text}", flush=True)

    # --- what the screen shows
    def view_mismatch(self, colour):
        """None when the page's colour fills the view's place and stops at its edges."""
        self.shot = self.s.screenshot()
        left, top, width, height = self.s.main_view_rect(self.main)
        inside = [
            (x, y)
            for x in list(range(left + 1, left + width - 1, 16)) + [left + width - 2]
            for y in list(range(top + 1, top + height - 1, 16)) + [top + height - 2]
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
            if colour_close(self.shot.pixel(x, y), colour):
                return f"the page's colour outside the view at ({x}, {y})"
        return None

    def expect_view(self, colour, timeout=STEP_TIMEOUT):
        self.step(f"the view shows {hex_colour(colour)} at its place")
        last = []

        def probe():
            last[:] = [self.view_mismatch(colour)]
            return last[0] is None

        try:
            wait_for(f"the view to show {hex_colour(colour)}", probe, timeout, interval=0.5)
        except Failure as failure:
            raise Failure(f"{failure}; last seen: {last[0]}")

    # --- the user's steps
    def open_dialog(self):
        self.s.menu(self.main, "a")
        dialog = self.s.wait_dialog("the file dialog after Alt+F, A", {self.main}, STEP_TIMEOUT)
        self.s.focus(dialog)
        return dialog

    def confirm_typed_name(self, name):
        dialog = self.open_dialog()
        self.s.click(dialog, *NAME_BOX)
        self.s.type(name)
        self.s.key("Return")
        self.s.wait_gone("the file dialog to close after Enter", dialog, STEP_TIMEOUT)

    def run(self):
        page = os.path.join(self.work, "pagina.html")
        write_page(page, FIRST_COLOUR)

        self.step("Alt+F, A; the page's full name typed in the name box; Enter")
        self.confirm_typed_name(page)
        self.expect_view(FIRST_COLOUR)

        # The same name with new contents: only a new navigation can show the second colour.
        self.step("the page rewritten; Alt+F, A; Esc")
        write_page(page, SECOND_COLOUR)
        dialog = self.open_dialog()
        self.s.key("Escape")
        self.s.wait_gone("the file dialog to close after Esc", dialog, STEP_TIMEOUT)
        self.expect_view(SECOND_COLOUR)

        self.step("Alt+F, A; a missing name typed; Enter: warning [6]")
        self.confirm_typed_name(os.path.join(self.work, "mancante.html"))
        box = self.s.wait_named("Errore", STEP_TIMEOUT)
        self.s.focus(box)
        self.s.key("Return")
        self.s.wait_gone("the warning box to close after Enter", box, STEP_TIMEOUT)
        self.expect_view(SECOND_COLOUR)  # the view is left as it was

        self.step("Alt+F, I: the information window; Enter and Esc leave it open")
        self.s.menu(self.main, "i")
        info = self.s.wait_dialog("the information window after Alt+F, I", {self.main},
                                  STEP_TIMEOUT)
        self.s.focus(info)
        self.s.key("Return", "Escape")
        time.sleep(1.5)
        if info not in self.s.visible_windows():
            raise Failure("Enter or Esc closed the information window")

        self.step("a click on \"&Esci\" of the information window closes it")
        self.s.click(info, *COMMAND_ESCI)
        self.s.wait_gone("the information window to close", info, STEP_TIMEOUT)

        self.step("Alt+F, E ends the program with status 0")
        self.s.menu(self.main, "e")
        status = self.s.wait_exit(STEP_TIMEOUT)
        if status != 0:
            raise Failure(f"the program ended with status {status}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    os.makedirs(args.artefacts, exist_ok=True)
    for old in ("e2e-failure.png", "lindavo.log", "xvfb.log"):
        if os.path.exists(os.path.join(args.artefacts, old)):
            os.remove(os.path.join(args.artefacts, old))

    work = tempfile.mkdtemp(prefix="lindavo-e2e-")
    xvfb = Xvfb(os.path.join(args.artefacts, "xvfb.log"))
    session = None
    test = None
    try:
        xvfb.start()
        print(f"== Xvfb on {xvfb.display}", flush=True)
        session = Session(xvfb.display, os.path.join(args.artefacts, "lindavo.log"))
        session.start(os.path.abspath(args.binary), work)
        main_window = session.wait_main_window(START_TIMEOUT)
        print(f"== main window {main_window} at {session.geometry(main_window)}", flush=True)
        test = EndToEnd(session, main_window, work)
        test.run()
        print("== passed", flush=True)
        return 0
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        if session is not None:
            print("windows seen:\n" + session.describe_windows(), file=sys.stderr)
            try:
                shot = session.screenshot()
            except Exception:  # the failure already says what went wrong
                shot = test.shot if test else None
            if shot:
                path = os.path.join(args.artefacts, "e2e-failure.png")
                shot.save_png(path)
                print(f"screenshot: {path}", file=sys.stderr)
        if session is not None:
            print("--- output of lindavo:\n" + session.app_log_tail(), file=sys.stderr)
        return 1
    finally:
        if session is not None:
            session.stop()
        xvfb.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
