#pragma once

#include <functional>
#include <memory>

// Threads for blocking disk work, made as work comes and ended when idle, up to a bound of the
// pool's own and one for the whole program. The pool never waits for its threads: one held by a
// share that does not answer ends whenever the share does, and a pool given up meanwhile lets
// its threads finish the work they were given.
class DiskPool
{
public:
    explicit DiskPool(int maxThreads);
    ~DiskPool();
    DiskPool(const DiskPool &) = delete;
    DiskPool &operator=(const DiskPool &) = delete;

    // Queues the work; false when the pool has no thread for it and none can be made (the
    // program's bound reached, or the system refusing one): the work is then not queued.
    bool Run(std::function<void()> work);

    // The program's bound: the threads of every pool, given up or not.
    static constexpr int ProgramMaxThreads = 96;

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
