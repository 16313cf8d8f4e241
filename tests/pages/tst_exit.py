#!/usr/bin/python3
"""The real lindavo binary ends when the user says so, whatever the page it shows is doing.

    tst_exit.py --binary PATH/lindavo [--artefacts DIR]

On an Xvfb of its own, the page is opened as a user does it (Alt+F, A, its name, Enter): it
names a pipe as its image, and a click on it starts a script that never ends. Alt+F, E must then end the
program, and every process of its web engine with it. Then the same with a page whose images
lie on a share that does not answer (a FUSE file system whose every look-up of a name waits an
hour), when FUSE can be used here, or the share named by LINDAVO_SILENT_SHARE; and with a page
whose image lies on a share that answers its opening and then every read of it waits an hour.
"""

import argparse
import os
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from tst_e2e import START_TIMEOUT, EndToEnd  # noqa: E402
from xharness import (  # noqa: E402
    Failure,
    descendants,
    engine_processes,
    hex_colour,
    run_program_test,
    wait_for,
)

COLOUR = (0x2E, 0x8B, 0x57)
# The program ends at the latest 5 s after its event loop has: that, and a margin for a loaded
# machine.
EXIT_TIMEOUT = 8


def write_page(path, colour):
    with open(path, "w", encoding="utf-8") as page:
        page.write(
            "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; "
            f"background: {hex_colour(colour)}; }}</style></head><body>"
            # Out of sight: a refused image shows an icon of its own.
            '<img src="tubo.png" style="position: absolute; left: -1000px">'
            # A click on the page starts a script that never ends.
            "<script>onmousedown = function () { for (;;) {} };</script>"
            "</body></html>\n"
        )


def cpu_ticks(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def busy_process(pids, span=0.5):
    """A process among pids that has spent most of the last `span` seconds running: the
    measure is the time it ran in that span."""
    before = {pid: cpu_ticks(pid) for pid in pids}
    start = time.monotonic()
    time.sleep(span)
    ticks = os.sysconf("SC_CLK_TCK") * (time.monotonic() - start)
    return next((pid for pid in pids if cpu_ticks(pid) - before[pid] > 0.8 * ticks), None)


def wait_all_ended(what, pids, timeout):
    """Waits on each process's pidfd until it has ended (a zombie counts as ended)."""
    end = time.monotonic() + timeout
    for pid in pids:
        try:
            pidfd = os.pidfd_open(pid)
        except ProcessLookupError:
            continue
        try:
            if not select.select([pidfd], [], [], max(0.0, end - time.monotonic()))[0]:
                raise Failure(f"waited {timeout}s for {what}: process {pid} still runs")
        finally:
            os.close(pidfd)


class EndlessPage(EndToEnd):
    def run(self):
        os.mkfifo(os.path.join(self.work, "tubo.png"))
        page = os.path.join(self.work, "pagina.htm")
        write_page(page, COLOUR)

        self.step("Alt+F, A; a page naming a pipe as its image, with an endless script; Enter")
        self.confirm_typed_name(page)
        self.expect_view(COLOUR)
        engine = descendants(self.s.app.pid)

        self.step("a click on the page: its script never ends")
        left, top, width, height = self.s.main_view_rect(self.main)
        x, y = self.s.geometry(self.main)[:2]
        self.s.click(self.main, left - x + width // 2, top - y + height // 2)
        wait_for("the page's endless script", lambda: busy_process(engine), 30, interval=0)

        self.step(f"Alt+F, E ends the program within {EXIT_TIMEOUT}s, with status 0")
        self.end_program(EXIT_TIMEOUT)

        self.step("no process of the engine is left")
        wait_all_ended("the engine's processes to end", engine, 15)


class SilentShare:
    """tests/pages/slowshare.py on a folder, with a delay of an hour on look-ups, or on reads;
    None from start() when FUSE cannot be used here."""

    def __init__(self, mount_point, source, stalled_reads=False):
        self.mount_point = mount_point
        self.source = source
        self.stalled_reads = stalled_reads
        self.process = None

    def start(self):
        # One served by root for a run as a normal user, who may not open /dev/fuse; a share of
        # stalled reads says what it does in a file beside its folder.
        given = os.environ.get(
            "LINDAVO_STALLED_SHARE" if self.stalled_reads else "LINDAVO_SILENT_SHARE")
        if given:
            self.mount_point = given
            if self.stalled_reads:
                self.said = open(given + ".said", encoding="utf-8")
                self.said.seek(0, os.SEEK_END)
                self.heard = ""
            return self
        os.makedirs(self.mount_point)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slowshare.py")
        self.process = subprocess.Popen(
            ["/usr/bin/python3", script, self.mount_point, self.source, "3600"]
            + (["reads"] if self.stalled_reads else []),
            stdout=subprocess.PIPE, text=True)
        said = self.process.stdout.readline().strip()
        if said != "ready":
            self.process.wait()
            if self.process.returncode == 77:
                return None
            raise Failure(f"the share did not start: {said}")
        return self

    def wait_read(self, timeout):
        """Waits until a read of the share's file has begun to wait."""
        if self.process is None:
            def heard():
                self.heard += self.said.read()
                return "read\n" in self.heard
            wait_for("the image to be read from the share", heard, timeout, interval=0.05)
            return
        if not select.select([self.process.stdout], [], [], timeout)[0]:
            raise Failure(f"waited {timeout}s for the image to be read from the share")
        said = self.process.stdout.readline().strip()
        if said != "read":
            raise Failure(f"the share said {said!r}, not that a read waits")

    def stop(self):
        if self.process is None:
            return  # the caller's share, ended by the caller
        # Ending the server ends every wait on the share.
        self.process.kill()
        self.process.wait()
        subprocess.run(["fusermount3", "-u", "-z", self.mount_point], check=False,
                       stderr=subprocess.DEVNULL)


class StuckShare(EndToEnd):
    """Alt+F, E while the page's loads wait on a share: for the look-ups of its images' names, or,
    with stalled_reads, for the reading of an image it has opened."""

    stalled_reads = False

    def run(self):
        image = os.path.join(self.work, "punto.png")
        with open(image, "wb") as f:
            f.write(b"not an image")
        share = SilentShare(os.path.join(self.work, "condivisione"), image,
                            self.stalled_reads).start()
        if share is None:
            print("== skipped: no FUSE share can be made here", flush=True)
            return
        try:
            self.stuck_reads(share)
        finally:
            share.stop()

    def stuck_reads(self, share):
        mount_point = share.mount_point
        page = os.path.join(self.work, "pagina.htm")
        with open(page, "w", encoding="utf-8") as f:
            f.write(
                "<!DOCTYPE html><html><head><style>html, body { margin: 0; height: 100%; "
                f"background: {hex_colour(COLOUR)}; }}</style></head><body>")
            if self.stalled_reads:
                # Loaded on a click, once the page has shown: a read held up holds up the
                # engine's showing too.
                f.write("<script>onmousedown = function () { const image = new Image(); "
                        f"image.src = '{mount_point}/punto.png'; "
                        "document.body.append(image); };</script>")
            else:
                f.write("".join(f'<img src="{mount_point}/assente-{n}.png">' for n in range(20)))
            f.write("</body></html>\n")

        self.step("Alt+F, A; a page whose images lie on a share that does not answer; Enter")
        self.confirm_typed_name(page)
        self.expect_view(COLOUR)
        engine = engine_processes(self.s.app.pid)
        if self.stalled_reads:
            self.step("a click on the page: its image, opened at once, is read and the read waits")
            left, top, width, height = self.s.main_view_rect(self.main)
            x, y = self.s.geometry(self.main)[:2]
            self.s.click(self.main, left - x + width // 2, top - y + height // 2)
            share.wait_read(30)
        else:
            time.sleep(1)  # the page's loads wait on the share

        self.step(f"Alt+F, E ends the program within {EXIT_TIMEOUT}s, with status 0")
        self.end_program(EXIT_TIMEOUT)

        self.step("no process of the engine is left")
        wait_all_ended("the engine's processes to end", engine, 15)


class StuckRead(StuckShare):
    stalled_reads = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    # By default in the temporary folder, for a run as another user.
    parser.add_argument("--artefacts",
                        default=os.path.join(tempfile.gettempdir(), "lindavo-exit"))
    args = parser.parse_args()
    endless = run_program_test(
        args.binary, args.artefacts, "lindavo-exit-",
        lambda session, main, work: EndlessPage(session, main, work, True), START_TIMEOUT)
    stuck = run_program_test(
        args.binary, os.path.join(args.artefacts, "share"), "lindavo-exit-",
        lambda session, main, work: StuckShare(session, main, work, True), START_TIMEOUT)
    stuck_read = run_program_test(
        args.binary, os.path.join(args.artefacts, "read"), "lindavo-exit-",
        lambda session, main, work: StuckRead(session, main, work, True), START_TIMEOUT)
    return endless or stuck or stuck_read


if __name__ == "__main__":
    sys.exit(main())
