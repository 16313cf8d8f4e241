#!/bin/sh
# with-volume.sh PROGRAM [ARGS...]
# Runs the program while a volume is mounted and unmounted under /mnt over and over, in a mount
# namespace of its own: nothing outside it sees the volume, and it goes with the namespace even
# if the program dies. Without root, or where no mount namespace of its own can be made (in a
# chroot or a container whose / is no mount point of its own), the program runs alone.
set -u
if [ "$(id -u)" -ne 0 ]; then
    echo "with-volume: not root: the program runs without a volume coming and going"
    exec "$@"
fi
if ! why=$(unshare --mount --propagation private true 2>&1); then
    echo "with-volume: no mount namespace of its own here ($why):" \
        "the program runs without a volume coming and going"
    exec "$@"
fi
exec unshare --mount --propagation private sh -c '
    set -u
    # A /mnt of its own; a tmpfs is no drive, the bound folder (on the disk) is one.
    mount -t tmpfs lindavo-mnt /mnt || exit 1
    mkdir /mnt/volume
    source=$(mktemp -d)
    echo "<html><body>VOLUME</body></html>" > "$source/volume.htm"
    (
        times=0
        trap "echo \"with-volume: the volume came and went \$times times\"; exit 0" TERM
        while :; do
            mount --bind "$source" /mnt/volume && times=$((times + 1))
            sleep 0.03
            umount /mnt/volume
            sleep 0.03
        done
    ) &
    flipper=$!
    "$@"
    status=$?
    kill -TERM "$flipper"
    wait "$flipper"
    rm -rf "$source"
    exit "$status"
' with-volume "$@"
