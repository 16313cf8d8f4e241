#pragma once

// Forks a process of the program's own that serves it over a Unix socket pair (datagrams in
// order): the child runs `serve` on its end and never returns. The caller's end, or -1 when no
// socket or process could be made.
int ForkServing(void (*serve)(int channel));
