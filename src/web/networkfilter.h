#pragma once

// Shuts the network off for this process and every process it starts from now on (the web
// engine's zygote, renderers, GPU and network service among them), below the engine: a
// seccomp filter lets a socket be made only for local IPC (Unix and netlink sockets) and
// refuses io_uring, whose requests would make sockets past that check. A refused call fails
// with an error. The rules are written for this architecture's own system calls: a call made
// through another one's (the 32-bit calls an x86-64 process can still make, whose socketcall
// would pass every rule) ends the whole process at once.
namespace NetworkFilter {

// Call once, after the connection to the display exists and before the web engine starts.
// Returns false when the filter could not be installed.
bool Install();

} // namespace NetworkFilter
