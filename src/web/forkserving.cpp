/*
 * Joins the caller and a forked child by a socket pair.
 */
#include "web/forkserving.h"

#include <sys/socket.h>
#include <unistd.h>

int ForkServing(void (*serve)(int channel))
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // Were this copy left open, the child would never see the caller's end close.
        close(ends[0]);
        serve(ends[1]);
        _exit(0);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return -1;
    }
    return ends[0];
}
