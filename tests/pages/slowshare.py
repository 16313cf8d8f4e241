#!/usr/bin/python3
"""A read-only share that answers late: every lookup of a name in it waits DELAY seconds, or,
with "reads", every read of its file, while look-ups and opens are answered at once.

    slowshare.py MOUNTPOINT FILE DELAY [reads]

Shows FILE as the share's one file, under its own name. Prints "ready" once mounted, and with
"reads", "read" as each read begins to wait; ends when unmounted. Exits with status 77 when FUSE cannot be used here (no /dev/fuse, no fusepy).
"""
import errno
import os
import stat
import sys
import time

try:
    import fusepy as fuse
except ImportError:
    print("python3-fusepy is not installed", flush=True)
    sys.exit(77)


class SlowShare(fuse.Operations):
    def __init__(self, source, delay, stalled_reads):
        self.name = "/" + os.path.basename(source)
        with open(source, "rb") as f:
            self.data = f.read()
        self.lookup_delay = 0 if stalled_reads else delay
        self.read_delay = delay if stalled_reads else 0

    def init(self, path):
        print("ready", flush=True)

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        time.sleep(self.lookup_delay)
        if path != self.name:
            raise fuse.FuseOSError(errno.ENOENT)
        return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": len(self.data)}

    def readdir(self, path, fh):
        return [".", "..", self.name[1:]]

    def read(self, path, size, offset, fh):
        if self.read_delay:
            # One write, so that the lines of reads begun at once do not run into each other.
            sys.stdout.write("read\n")
            sys.stdout.flush()
            time.sleep(self.read_delay)
        return self.data[offset:offset + size]


def main():
    mountpoint, source, delay = sys.argv[1], sys.argv[2], float(sys.argv[3])
    stalled_reads = sys.argv[4:] == ["reads"]
    if not os.path.exists("/dev/fuse"):
        print("/dev/fuse is missing", flush=True)
        sys.exit(77)
    try:
        # Reads go to the share as the reader asks them (no page cache), as a network file
        # system's do: the reader then waits on the share itself, in a wait no signal ends.
        options = {"direct_io": True} if stalled_reads else {}
        fuse.FUSE(SlowShare(source, delay, stalled_reads), mountpoint, foreground=True, ro=True,
                  allow_other=os.geteuid() == 0, **options)
    except RuntimeError as error:
        print("FUSE cannot mount here: %s" % error, flush=True)
        sys.exit(77)


if __name__ == "__main__":
    main()
