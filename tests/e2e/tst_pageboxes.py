#!/usr/bin/env python3
"""The boxes a page or the view raises, on the real lindavo binary under openbox, by the
keyboard alone: each takes the keys, comes back at once when minimised, and once closed leaves
the keyboard with the main window, so that Alt+F, A opens the file dialog.

    tst_pageboxes.py --binary PATH/lindavo --artefacts DIR

Only X input reaches the program (xdotool through XTest); no window is focused from here.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tst_e2e import START_TIMEOUT, STEP_TIMEOUT, EndToEnd  # noqa: E402
from xharness import run_program_test  # noqa: E402

PAGE_TITLE = "Messaggio della pagina"
UNSHOWN_TITLE = "File non mostrato"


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

        self.step("Alt+F, E ends the program")
        self.end_program()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    return run_program_test(
        args.binary, args.artefacts, "lindavo-boxes-",
        lambda session, main, work: PageBoxes(session, main, work, True), START_TIMEOUT)


if __name__ == "__main__":
    sys.exit(main())
