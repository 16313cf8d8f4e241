#!/usr/bin/env python3
"""What a screen reader gets of the real lindavo binary, read through AT-SPI with the
accessibility bus on, as a screen reader switches it on; under openbox, driven by X input alone.

    python3 tst_screenreader.py --binary PATH/lindavo --artefacts DIR

The desktop it runs on has a session of its own (xharness.PrivateSession: home, runtime folder,
session bus), and the accessibility bus is started on that bus, whatever the caller's session
is. The page's headings, text and links stand under the view's document; every control of the file
dialog and of the information window that takes the keyboard has its Italian name, and the
lists and boxes their descriptions.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tst_e2e import START_TIMEOUT, STEP_TIMEOUT, EndToEnd  # noqa: E402
from xharness import Failure, run_program_test, wait_for  # noqa: E402

PAGE = ("<!DOCTYPE html><html lang=it><head><title>Prova</title></head><body>"
        "<h1>Benvenuti nella prova</h1><p>Un testo da leggere con "
        "<a href='uno.html'>il primo collegamento</a> e <a href='due.html'>il secondo</a>.</p>"
        "<p>Il secondo paragrafo.</p><p>Il terzo paragrafo.</p></body></html>\n")
# The roles of what holds the focus when the page has it: the view's input, or the document.
PAGE_ROLES = ("filler", "document web")
# The lines the caret reaches by Down from the page's top.
LINES_DOWN = ["Un testo da leggere con il primo collegamento e il secondo.",
              "Il secondo paragrafo."]

# (role, name, description) of every control that takes the keyboard, in the window's order; the
# folder list tells the folder it shows.
FILE_DIALOG = [
    ("list", "Files", "Elenco dei Files della Directory attiva"),
    ("text", "Nome Files", "Nome del File Selezionato"),
    ("combo box", "File Internet (*.htm)", "Tipi dei Files da elencare"),
    ("text", "Tipo file", None),
    ("push button", "Annulla", "Chiudi o Esci dalla Finestra"),
    ("push button", "OK", "Conferma la Scelta"),
    ("list", "Directory", "Elenco delle Directory, aperta: {folder}"),
    ("combo box", None, "Elenco delle Unità"),
]
INFO_WINDOW = [
    ("text", "Contratto d'uso del Software",
     "Il contratto d'uso da leggere prima di usare il programma"),
    ("push button", "Esci", "Chiude la finestra"),
]
# Captions and the controls they name.
CAPTIONS = {"Nome Files :": "Nome Files", "Tipo file :": "File Internet (*.htm)",
            "Directory :": "Directory", "Unità :": None}


def dbus_send(*args):
    return subprocess.run(["dbus-send", "--print-reply", *args], capture_output=True, text=True,
                          timeout=30)


def switch_on_accessibility():
    """As a screen reader does: org.a11y.Status IsEnabled on the session bus, which starts the
    accessibility bus; ready once that bus answers at the address it gives."""
    done = dbus_send("--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                     "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                     "string:IsEnabled", "variant:boolean:true")
    if done.returncode != 0:
        raise Failure(f"the accessibility bus cannot be switched on: {done.stderr.strip()}")

    def answers():
        address = dbus_send("--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress")
        if address.returncode != 0 or '"' not in address.stdout:
            return False
        bus = address.stdout.split('"')[1]
        return dbus_send(f"--bus={bus}", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.GetId").returncode == 0

    wait_for("the accessibility bus to answer", answers, 30, interval=0.2)


def children(node):
    try:
        return [child for child in node if child is not None]
    except Exception:  # a node gone meanwhile has none
        return []


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def ancestors(node):
    names = []
    while node.parent is not None and len(names) < 50:
        node = node.parent
        names.append(node.name)
    return names


# Older AT-SPI names a button's role "push button", newer "button".
ROLE_NAMES = {"button": "push button"}


def role(node):
    name = node.getRoleName()
    return ROLE_NAMES.get(name, name)


def showing_focusable(node):
    state = node.getState()
    return state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_SHOWING)


# What the program told: (event type, role, name, description, detail1) of each event, in order.
EVENTS = []
TOLD = ("object:state-changed:focused", "object:property-change:accessible-description")


def tell_events():
    """As a listener of its own (--listen): prints each event told, a line of JSON, from GLib's
    loop. A listener that does not read its events holds up the program's keys, as a screen
    reader that does not answer would, so it runs apart from the test's waits."""
    import pyatspi
    from gi.repository import GLib

    def told(event):
        try:
            source = event.source
            line = [event.type, role(source), source.name, source.description, event.detail1]
        except Exception:  # a source gone meanwhile tells nothing
            return
        print(json.dumps(line), flush=True)

    for kind in TOLD:
        pyatspi.Registry.registerEventListener(told, kind)
    print("[]", flush=True)  # listening
    GLib.MainLoop().run()


def listen():
    """Starts the listener; EVENTS gets what it hears from then on."""
    listener = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--listen"],
                                stdout=subprocess.PIPE, text=True)
    if listener.stdout.readline().strip() != "[]":
        raise Failure("the event listener did not start")

    def read():
        for line in listener.stdout:
            EVENTS.append(tuple(json.loads(line)))

    threading.Thread(target=read, daemon=True).start()
    return listener


class ScreenReader(EndToEnd):
    def application(self):
        for app in children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.get_process_id() == self.s.app.pid:
                    return app
            except Exception:
                continue
        return None

    def poll(self, what, probe, timeout=STEP_TIMEOUT):
        """AT-SPI tells no X event: asked again every 0.2 s until the deadline."""
        last = []

        def attempt():
            app = self.application()
            last[:] = [probe(app) if app else "the program is not on the accessibility bus"]
            return last[0] is None

        try:
            wait_for(what, attempt, timeout, interval=0.2)
        except Failure as failure:
            raise Failure(f"{failure}; last seen: {last[0]}")

    def engine_mismatch(self, app):
        views = [n for n in walk(app) if n.name == "Pagina"]
        if not any(role(d) == "document web" for v in views for d in walk(v)):
            return "no document under the view 'Pagina'"
        return None

    def page_mismatch(self, app):
        views = [n for n in walk(app) if n.name == "Pagina"]
        documents = [d for v in views for d in walk(v) if role(d) == "document web"]
        if not documents:
            return "no document under the view 'Pagina'"
        found = [(role(n), n.name) for n in walk(documents[0])]
        for wanted in [("heading", "Benvenuti nella prova"), ("link", "il primo collegamento"),
                       ("link", "il secondo")]:
            if wanted not in found:
                return f"{wanted} is not under the document: {found}"
        texts = "".join(n.name for n in walk(documents[0]) if role(n) == "label")
        if "Un testo da leggere" not in texts:
            return f"the paragraph's text is not under the document: {texts!r}"
        return None

    def controls_mismatch(self, app, window_name, wanted, captions=None):
        windows = [n for n in children(app) if n.name == window_name and
                   role(n) == "dialog"]
        if not windows:
            return f"no dialog named {window_name!r}: {[(role(n), n.name) for n in children(app)]}"
        window = windows[0]
        # The items of a list are the list's content, not controls of the window.
        controls = [n for n in walk(window) if showing_focusable(n) and
                    role(n) != "list item"]
        seen = [(role(n), n.name, n.description) for n in controls]
        if len(seen) != len(wanted):
            return f"focusable controls {seen}, not {len(wanted)}"
        for (kind, name, description), control in zip(wanted, seen):
            description = description and description.format(folder=self.work)
            if control[0] != kind or not control[1] or (name and control[1] != name) or \
                    (description and control[2] != description):
                return f"{control}, not {(kind, name or 'a name', description)}; all: {seen}"
        for caption, named in (captions or {}).items():
            label = next((n for n in walk(window) if n.name == caption), None)
            if label is None:
                return f"no caption {caption!r}"
            targets = [r.getTarget(0) for r in label.getRelationSet()
                       if r.getRelationType() == pyatspi.RELATION_LABEL_FOR]
            if not targets or (named and targets[0].name != named):
                return f"the caption {caption!r} names {[t.name for t in targets]}"
        return None

    def secondary_window(self, letter, what):
        """Alt+F and the letter, asked again while no window opens: Qt holds each key until the
        accessibility bus has seen it, and on a loaded machine a key was seen lost now and
        then, a screen reader's user would press it again."""
        for attempt in range(3):
            try:
                self.s.menu(self.main, letter, timeout=8)
                self.s.wait_dialog(f"{what} after Alt+F, {letter.upper()}", {self.main}, 8)
                break
            except Failure:
                if attempt == 2:
                    raise
                self.s.key("Escape")
                self.s.wait("the menu to close", lambda: set(self.s.visible_windows()) ==
                            {self.main}, STEP_TIMEOUT)
        return super().secondary_window_shown(what)

    def close_by(self, key, what, window):
        """The key closes the window; the next keys wait until a control of the main window has
        the focus as the accessibility bus tells it: Qt holds each key until the bus has seen
        it, and gives it then to the control it was meant for, or to none if that is gone."""
        mark = len(EVENTS)
        self.s.key(key)
        self.back_to_main(what, window)
        self.poll(f"the focus back in the main window after {what}", lambda app: None if any(
            e[0] == "object:state-changed:focused" and e[4] == 1 for e in EVENTS[mark:])
            else "no focus told")

    def focus_told(self, kind, name):
        """None once a focus event has told a control of that name, and of that role unless
        kind is None."""
        told = [(e[1], e[2]) for e in EVENTS
                if e[0] == "object:state-changed:focused" and e[4] == 1]
        if any(n == name and kind in (None, k) for k, n in told):
            return None
        return f"focus told of {told}"

    def caret_line(self, line):
        """None once the page's control that holds the focus has told the line last."""
        told = [e for e in EVENTS if e[0].endswith("accessible-description")]
        if told and told[-1][3] == line and told[-1][1] in PAGE_ROLES:
            return None
        return f"last told {[(e[1], e[2], e[3]) for e in told[-3:]]}"

    def page_focus_told(self, mark):
        told = [(e[1], e[2]) for e in EVENTS[mark:]
                if e[0] == "object:state-changed:focused" and e[4] == 1]
        return None if any(kind in PAGE_ROLES for kind, _ in told) else f"focus told of {told}"

    def find_bar_mismatch(self, app):
        fields = [n for n in walk(app) if role(n) == "text" and n.name == "Trova"]
        if len(fields) != 1 or "Pagina" in ancestors(fields[0]):
            return f"no field 'Trova' beside the view: {[ancestors(f) for f in fields]}"
        count = fields[0].description
        labels = [n.name for n in walk(app) if role(n) == "label"]
        if not re.fullmatch(r"[12] di 2", count or "") or count not in labels:
            return f"the field tells {count!r}; labels {labels}"
        return None

    def run(self):
        self.expect_focus(self.main, "the main window at start")
        page = os.path.join(self.work, "prova.htm")
        with open(page, "w", encoding="utf-8") as out:
            out.write(PAGE)
        # The engine starts after the window's first paint; keys sent while it starts its tree
        # for the accessibility bus were seen to be lost while a listener was registered.
        self.poll("the engine's document under the view", self.engine_mismatch, START_TIMEOUT)
        self.step("a page opened by the keyboard: the file the first Down picks is told, and "
                  "the name box on the first Tab")
        dialog = self.secondary_window("a", "the file dialog")
        EVENTS.clear()
        self.s.key("Down")
        self.poll("the picked file's focus told",
                  lambda app: self.focus_told("list item", "prova.htm"))
        self.s.key("Tab")
        self.poll("the name box's focus told", lambda app: self.focus_told("text", "Nome Files"))
        self.s.type(page)
        self.s.key("Return")
        self.s.wait_gone("the file dialog to close after Enter", dialog, STEP_TIMEOUT)
        self.step("its tree under the view's document, its title told with the focus")
        self.poll("the page's text and links under the document", self.page_mismatch)
        self.poll("the page's title told with the focus",
                  lambda app: self.focus_told(None, "Prova"))

        self.step("Down moves the page's caret, and the line it reaches is told")
        for line in LINES_DOWN:
            self.s.key("Down")
            self.poll(f"the line {line!r} told", lambda app: self.caret_line(line))

        self.step("F7 switches the caret off and on again, and says so")
        for told in ("Lettura con il cursore disattivata", "Lettura con il cursore attiva"):
            self.s.key("F7")
            self.poll(f"{told!r} told", lambda app: self.caret_line(told))

        self.step("the find bar beside the view, its count told after a search")
        self.s.key("ctrl+f")
        self.s.type("paragrafo")
        self.poll("the find bar and its count", self.find_bar_mismatch)
        mark = len(EVENTS)
        self.s.key("Escape")
        self.poll("the page's focus told after Esc", lambda app: self.page_focus_told(mark))

        self.step("the file dialog: every control named and described")
        dialog = self.secondary_window("a", "the file dialog")
        self.poll("the file dialog's controls", lambda app: self.controls_mismatch(
            app, "Apri file", FILE_DIALOG, CAPTIONS))
        self.close_by("Escape", "the file dialog", dialog)

        self.step("the information window: every control named and described")
        info = self.secondary_window("i", "the information window")
        self.poll("the information window's controls", lambda app: self.controls_mismatch(
            app, "Informazioni su Lindavo", INFO_WINDOW))
        self.close_by("alt+e", "the information window", info)

        self.end_program()


def main():
    if sys.argv[1:] == ["--listen"]:
        return tell_events()
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    listener = None

    def prepare():
        nonlocal listener
        switch_on_accessibility()
        global pyatspi
        import pyatspi  # connects to the accessibility bus, which now answers
        listener = listen()

    try:
        return run_program_test(
            args.binary, args.artefacts, "lindavo-a11y-",
            lambda session, main, work: ScreenReader(session, main, work, True), START_TIMEOUT,
            prepare=prepare)
    finally:
        if listener:
            listener.kill()
            listener.wait()


if __name__ == "__main__":
    sys.exit(main())
