#!/usr/bin/python3
"""SIGTERM, SIGINT and SIGHUP end the real lindavo binary as "&Esci" does: with status 0, every
process of its web engine gone, and nothing of it left in its temporary folder.

    tst_quitsignals.py --binary PATH/lindavo
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from xharness import descendants, engine_processes  # noqa: E402

# The program ends at the latest 5 s after its event loop has: that, and a margin for a loaded
# machine.
EXIT_TIMEOUT = 8
START_TIMEOUT = 60


def ended(pid, timeout):
    try:
        pidfd = os.pidfd_open(pid)
    except ProcessLookupError:
        return True
    try:
        return bool(select.select([pidfd], [], [], timeout)[0])
    finally:
        os.close(pidfd)


def wait_until(probe, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if probe():
            return True
        time.sleep(0.05)
    return False


def try_signal(binary, number, root):
    """None when the program ended as it should on that signal, else what went wrong."""
    tmp = os.path.join(root, "tmp")
    home = os.path.join(root, "home")
    runtime = os.path.join(root, "runtime")
    for folder in (tmp, home, runtime):
        os.makedirs(folder, mode=0o700)
    env = dict(os.environ, TMPDIR=tmp, HOME=home, XDG_RUNTIME_DIR=runtime,
               QT_QPA_PLATFORM="offscreen", QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    log_path = os.path.join(root, "lindavo.log")
    with open(log_path, "wb") as log:
        app = subprocess.Popen([binary], cwd=root, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        # The private storage folder comes with the engine, after the window's first paint.
        if not wait_until(lambda: os.listdir(tmp), START_TIMEOUT):
            return f"no temporary folder of the program within {START_TIMEOUT}s"
        made = sorted(os.listdir(tmp))
        if not wait_until(lambda: engine_processes(app.pid), START_TIMEOUT):
            return "the web engine never started"
        engine = descendants(app.pid)
        app.send_signal(number)
        try:
            status = app.wait(EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            return f"still running {EXIT_TIMEOUT}s after the signal"
        if status != 0:
            return f"ended with status {status}, not 0"
        left = [pid for pid in engine if not ended(pid, 5)]
        if left:
            return f"processes of the engine left: {left}"
        if os.listdir(tmp):
            return f"left in the temporary folder: {os.listdir(tmp)} (made: {made})"
        return None
    finally:
        if app.poll() is None:
            app.kill()
            app.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    args = parser.parse_args()
    failures = 0
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        root = tempfile.mkdtemp(prefix="lindavo-signals-")
        try:
            failure = try_signal(os.path.abspath(args.binary), number, root)
            if failure:
                failures += 1
                print(f"FAIL {number.name}: {failure}", flush=True)
                with open(os.path.join(root, "lindavo.log"), errors="replace") as log:
                    print("--- output of lindavo:\n" + "".join(log.readlines()[-30:]))
            else:
                print(f"PASS {number.name}", flush=True)
        finally:
            shutil.rmtree(root, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
