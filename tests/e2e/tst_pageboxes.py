#!/usr/bin/env python3
"""The boxes a page or the view raises, on the real lindavo binary under openbox, by the
keyboard alone: each takes the keys, comes back at once when minimised, and once closed leaves
the keyboard with the main window, so that Alt+F, A opens the file dialog. The box that asks
about a web address answers to no key typed on after it came up.

    tst_pageboxes.py --binary PATH/lindavo --artefacts DIR

Only X input reaches the program (xdotool through XTest); no window is focused from here.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tst_e2e import FIRST_COLOUR, SECOND_COLOUR, START_TIMEOUT, STEP_TIMEOUT, EndToEnd  # noqa: E402
from xharness import Failure, hex_colour  # noqa: E402
from xharness import run_program_test  # noqa: E402

PAGE_TITLE = "Messaggio della pagina"
UNSHOWN_TITLE = "File non mostrato"
ADDRESS_TITLE = "Indirizzo esterno"
# Where the stand-in for xdg-open notes each address the program hands on.
LAUNCHED = "LINDAVO_TEST_LAUNCHED"


class PageBoxes(EndToEnd):
    def box(self, title):
        box = self.s.wait_named(title, STEP_TIMEOUT)
        self.expect_focus(box, f"the box {title!r}")
        return box

    def close_box(self, box, title):
        self.s.key("Return")
        self.back_to_main(f"the box {title!r}", box)

    def open_typed(self, path, title):
        """Alt+F, A, the name typed, Enter: the box the file raises."""
        self.confirm_typed_name(path)
        return self.box(title)

    def dialog_after(self, title):
        """Alt+F, A opens the file dialog; Esc shows the same file again, and its box."""
        self.step(f"after {title!r}: Alt+F, A opens the file dialog; Esc")
        dialog = self.secondary_window("a", "the file dialog")
        self.s.key("Escape")
        self.s.wait_gone("the file dialog to close", dialog, STEP_TIMEOUT)
        self.close_box(self.box(title), title)

    def launched(self):
        try:
            with open(os.environ[LAUNCHED], encoding="utf-8") as notes:
                return notes.read()
        except FileNotFoundError:
            return ""

    def address_box_waits(self):
        """A page that goes to a web address on every change of its (unseen) field, and a link
        over the rest of it. Typing into the field asks nothing; the box that a click on the
        link brings up answers none of the keys typed on at once, and Enter says "No"."""
        page = os.path.join(self.work, "raccolta.html")
        with open(page, "w", encoding="utf-8") as out:
            out.write(
                "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; "
                f"background: {hex_colour(FIRST_COLOUR)} }} a {{ position: fixed; inset: 0; "
                "color: transparent } input { position: fixed; left: 0; top: 0; width: 20px; "
                "height: 20px; opacity: 0 }</style></head><body>"
                "<a href='https://example.org/fuori'>fuori</a><input id=c><script>"
                "c.oninput = () => { location.href = 'https://example.org/?d=' + "
                "encodeURIComponent(c.value); if (c.value == 'scrivi yes') setTimeout(() => "
                f"document.body.style.background = '{hex_colour(SECOND_COLOUR)}', 0) }}"
                "</script></body></html>\n")
        self.step("a page that goes to a web address as its field is typed into")
        self.confirm_typed_name(page)
        self.expect_view(FIRST_COLOUR)
        self.step("a click into the field, 'scrivi yes' typed: no box")
        self.s.click(self.main, *self.view_point(10, 10))
        self.s.type("scrivi yes")
        self.expect_view(SECOND_COLOUR)
        if any(self.s.name(w) == ADDRESS_TITLE for w in self.s.visible_windows()):
            raise Failure("typing into the page's field brought up the address box")

        self.step("a click on the link: the box; 's' and Space at once answer nothing")
        self.s.click(self.main, *self.view_point(300, 300))
        box = self.box(ADDRESS_TITLE)
        # What a user typing on would press; Tab and Space could say "Sì" once the box has
        # been up for its second, which a loaded machine may take to give it the focus.
        self.s.key("s", "space", "y", "e", "s")
        try:
            self.s.caught_up(box, STEP_TIMEOUT)
        except Failure:
            if box in self.s.visible_windows():
                raise
        if box not in self.s.visible_windows():
            raise Failure("keys typed as the address box came up answered it: "
                          f"{self.launched()!r} handed on")
        self.step("Enter: No")
        self.close_box(box, ADDRESS_TITLE)
        if self.launched():
            raise Failure(f"an address was handed on: {self.launched()!r}")

    def view_point(self, x, y):
        """The point (x, y) of the view, in the main window's client area."""
        left, top, _, _ = self.s.main_view_rect(self.main)
        client_left, client_top, _, _ = self.s.client(self.main)
        return left - client_left + x, top - client_top + y

    def run(self):
        self.expect_focus(self.main, "the main window at start")

        alert = os.path.join(self.work, "avviso.html")
        with open(alert, "w", encoding="utf-8") as page:
            page.write("<!DOCTYPE html><html><body><script>alert('Ciao')</script></body></html>\n")
        self.step("a page's alert: it takes the keys, and comes back when minimised")
        box = self.open_typed(alert, PAGE_TITLE)
        self.minimise_comes_back(box)
        self.close_box(box, PAGE_TITLE)
        self.dialog_after(PAGE_TITLE)

        unshown = os.path.join(self.work, "documento.pdf")
        with open(unshown, "wb") as pdf:
            pdf.write(b"%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\n%%EOF\n")
        self.step("a file the view cannot show: its box")
        self.close_box(self.open_typed(unshown, UNSHOWN_TITLE), UNSHOWN_TITLE)
        self.dialog_after(UNSHOWN_TITLE)

        self.address_box_waits()

        self.step("Alt+F, E ends the program")
        self.end_program()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    # The program's launcher runs the first xdg-open on its PATH: this one only takes notes.
    tools = tempfile.mkdtemp(prefix="lindavo-boxes-tools-")
    try:
        opener = os.path.join(tools, "xdg-open")
        with open(opener, "w", encoding="utf-8") as script:
            script.write(f'#!/bin/sh\necho "$@" >> "${LAUNCHED}"\n')
        os.chmod(opener, 0o755)
        os.environ[LAUNCHED] = os.path.join(tools, "aperti")
        os.environ["PATH"] = tools + os.pathsep + os.environ.get("PATH", "")
        return run_program_test(
            args.binary, args.artefacts, "lindavo-boxes-",
            lambda session, main, work: PageBoxes(session, main, work, True), START_TIMEOUT)
    finally:
        shutil.rmtree(tools, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
