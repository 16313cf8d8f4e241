#!/usr/bin/env python3
"""Runs a test as if from a desktop session and checks that the test left that session alone.

    keepsession.py -- COMMAND [ARG...]

The command gets the environment of a made-up session: a home and a runtime folder with what a
desktop keeps there (the accessibility bus's socket under at-spi/), a session bus of its own in
that folder, an accessibility bus address and a display that no test may use. Afterwards every
file of the home and of the runtime folder is as it was, and nothing was started on that
session's bus. The command's own status is the status, unless the session was touched.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xharness import SessionBus, SESSION_VARIABLES  # noqa: E402


def snapshot(folder):
    """Every name under folder with its kind, size, modification time and inode."""
    found = {}
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(top, name)
            info = os.lstat(path)
            found[os.path.relpath(path, folder)] = (info.st_mode, info.st_size, info.st_mtime_ns,
                                                    info.st_ino)
    return found


def bus_names(address):
    done = subprocess.run(
        ["dbus-send", f"--bus={address}", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
        capture_output=True, text=True, timeout=30)
    return {line.split('"')[1] for line in done.stdout.splitlines() if '"' in line}


def differences(before, after):
    changed = [f"{name}: gone" for name in before if name not in after]
    changed += [f"{name}: new" for name in after if name not in before]
    changed += [f"{name}: changed" for name in before
                if name in after and before[name] != after[name]]
    return changed


def main():
    command = sys.argv[1:]
    if command[:1] == ["--"]:
        command = command[1:]
    if not command:
        print("usage: keepsession.py -- COMMAND [ARG...]", file=sys.stderr)
        return 2
    folder = tempfile.mkdtemp(prefix="lindavo-desktop-")
    home, runtime = os.path.join(folder, "home"), os.path.join(folder, "runtime")
    os.makedirs(os.path.join(home, ".config"), 0o700)
    os.makedirs(os.path.join(runtime, "at-spi"), 0o700)
    for path in (os.path.join(home, ".config", "impostazioni"),
                 os.path.join(runtime, "at-spi", "bus"), os.path.join(runtime, "at-spi", "bus_0")):
        with open(path, "w") as out:
            out.write("della sessione\n")
    env = {name: value for name, value in os.environ.items() if name not in SESSION_VARIABLES}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               DISPLAY=":4711", AT_SPI_BUS_ADDRESS=f"unix:path={runtime}/at-spi/bus")
    bus = SessionBus(os.path.join(folder, "bus.log"), dict(env, DBUS_SESSION_BUS_ADDRESS=""))
    try:
        bus.start()
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        names = bus_names(bus.address)
        before = {"home": snapshot(home), "runtime": snapshot(runtime)}
        status = subprocess.run(command, env=env).returncode
        touched = [f"{where}/{change}" for where, taken in before.items()
                   for change in differences(taken, snapshot(os.path.join(folder, where)))]
        started = sorted(name for name in bus_names(bus.address) - names
                         if not name.startswith(":"))
        if started:
            touched.append(f"started on the session's bus: {', '.join(started)}")
        if touched:
            print("FAILED: the test touched the session it was started from:\n  " +
                  "\n  ".join(touched), file=sys.stderr)
            return 1
        print("== the session it was started from is as it was", flush=True)
        return status
    finally:
        bus.stop()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
