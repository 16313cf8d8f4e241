#pragma once

// Shuts the network off for this process and every process it starts from now on (the web
// engine's zygote, renderers, GPU and network service among them), below the engine: a
// seccomp filter lets a socket be made only for local IPC (Unix and netlink sockets) and
// refuses io_uring, whose requests would make sockets past that check. A refused call fails
// with an error; nothing is killed.
namespace NetworkFilter {

// Call once, after the connection to the display exists and before the web engine starts.
// Returns false when the filter could not be installed; on a platform other than Linux there
// is none.
bool Install();

} // namespace NetworkFilter
