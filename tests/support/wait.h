#pragma once

#include <functional>

// The one way the tests and the benchmarks wait on a condition: in a running event loop.
namespace Harness {

// Runs an event loop until `done` holds, looking again each time the loop has handled what was
// waiting (and at least every 20 ms); false if the deadline came first.
bool WaitFor(const std::function<bool()> &done, int timeoutMs = 10000);

} // namespace Harness
