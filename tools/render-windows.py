#!/usr/bin/python3
"""Pictures of the program as a desktop shows it, made by driving the real binary on an X
server of its own with openbox, on a screen of 1366 x 768.

    tools/render-windows.py [BUILD_DIR] [OUT_DIR]    defaults: $LINDAVO_BUILD_DIR or build/, docs/

Writes, each of the whole screen: frmprincipale.png (the maximized main window with a sample
page shown), frmfiles.png (the file dialog over it, on a folder of sample pages, one of them
picked) and frminfo.png (the information window over it). Needs what the end-to-end test needs:
Xvfb, openbox, xdotool, python3-xlib, imagemagick.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
sys.path.insert(0, os.path.join(root, "tests", "e2e"))
from xharness import FIRST_FILE, Desktop, Failure, Session, colour_close, wait_for  # noqa: E402

TIMEOUT = 60
SCREEN = "1366x768x24"
PAGE_BACKGROUND = (0xFB, 0xF6, 0xE9)

SAMPLE_PAGE = """<!DOCTYPE html>
<html lang="it">
<head>
<meta charset="utf-8">
<title>Appunti di viaggio</title>
<style>
  body { margin: 0; padding: 16px 32px; background: #fbf6e9; color: #2b2b2b;
         font-family: sans-serif; line-height: 1.5; }
  h1 { margin-top: 0; color: #7a2e12; font-family: serif; }
  .riquadro { border-left: 4px solid #c8742c; padding: 4px 12px; background: #f3e6cc; }
  td, th { padding: 2px 14px 2px 0; text-align: left; }
</style>
</head>
<body>
<h1>Appunti di viaggio</h1>
<p>Tre giorni tra le colline delle Langhe, a piedi e in treno, con una guida stampata e
questa pagina salvata sul disco.</p>
<div class="riquadro">Partenza da Alba il venerd&igrave; mattina; rientro la domenica sera.</div>
<h2>Le tappe</h2>
<table>
<tr><th>Giorno</th><th>Da</th><th>A</th><th>Km</th></tr>
<tr><td>1</td><td>Alba</td><td>Barbaresco</td><td>11</td></tr>
<tr><td>2</td><td>Barbaresco</td><td>Neive</td><td>7</td></tr>
<tr><td>3</td><td>Neive</td><td>Alba</td><td>14</td></tr>
</table>
<h2>Da portare</h2>
<ul><li>scarpe comode e una giacca leggera;</li><li>l'orario dei treni.</li></ul>
</body>
</html>
"""


def make_folder(base):
    folder = os.path.join(base, "Pagine")
    for sub in ("Archivio", "Immagini"):
        os.makedirs(os.path.join(folder, sub))
    with open(os.path.join(folder, "appunti.htm"), "w", encoding="utf-8") as page:
        page.write(SAMPLE_PAGE)
    for name in ("indice.htm", "notizie.htm", "ricette.htm", "contatti.html"):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as page:
            page.write(f"<!DOCTYPE html><title>{name}</title><p>{name}</p>\n")
    return folder


def grab_screen(session, path):
    """Saves the screen once two screenshots in a row agree."""
    last = []

    def steady():
        shot = session.screenshot()
        steady_now = bool(last) and last[0].pixels == shot.pixels
        last[:] = [shot]
        return steady_now

    wait_for(f"{os.path.basename(path)} to stop changing", steady, TIMEOUT, interval=0.5)
    last[0].save_png(path)
    print(f"wrote {path} ({last[0].width} x {last[0].height})")


def render(session, main, folder, out):
    page = os.path.join(folder, "appunti.htm")

    session.menu(main, "a")
    dialog = session.wait_dialog("the file dialog", {main}, TIMEOUT)
    session.key("Tab")  # from the file list to the name box
    session.type(page)
    session.key("Return")
    session.wait_gone("the file dialog to close", dialog, TIMEOUT)
    left, top, _, _ = session.main_view_rect(main)
    wait_for(
        "the sample page",
        lambda: colour_close(session.screenshot().pixel(left + 4, top + 4), PAGE_BACKGROUND),
        TIMEOUT,
        interval=0.5,
    )
    time.sleep(1)  # the page's text is painted after its background
    grab_screen(session, os.path.join(out, "frmprincipale.png"))

    session.menu(main, "a")
    dialog = session.wait_dialog("the file dialog", {main}, TIMEOUT)
    session.click(dialog, *FIRST_FILE)  # a file picked: its name in the name box, a hint below
    grab_screen(session, os.path.join(out, "frmfiles.png"))
    session.key("Escape")
    session.wait_gone("the file dialog to close", dialog, TIMEOUT)

    session.menu(main, "i")
    info = session.wait_dialog("the information window", {main}, TIMEOUT)
    grab_screen(session, os.path.join(out, "frminfo.png"))
    session.key("alt+e")
    session.wait_gone("the information window to close", info, TIMEOUT)

    session.menu(main, "e")
    session.wait_exit(TIMEOUT)


def main():
    default_build = os.environ.get("LINDAVO_BUILD_DIR", os.path.join(root, "build"))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default_build)
    out = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "docs"))
    binary = os.path.join(build, "src", "lindavo")
    if not os.access(binary, os.X_OK):
        print(f"render-windows: no program at {binary}: build it first", file=sys.stderr)
        return 2
    os.makedirs(out, exist_ok=True)

    work = tempfile.mkdtemp(prefix="lindavo-")
    session = None
    try:
        with Desktop(work, window_manager=True, screen=SCREEN) as desktop:
            session = Session(desktop.display, os.path.join(work, "lindavo.log"))
            try:
                session.start(binary, make_folder(work))
                render(session, session.wait_main_window(TIMEOUT),
                       os.path.join(work, "Pagine"), out)
            finally:
                session.stop()
        return 0
    except (Failure, OSError, subprocess.SubprocessError) as failure:
        print(f"render-windows: {failure}", file=sys.stderr)
        if session is not None:
            print(session.describe_windows() + "\n" + session.app_log_tail(), file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
