/*
 * Runs queued work on detached threads, made on demand and ended after ten idle seconds. Pool and
 * threads own the shared state together, so a thread can outlast its pool; one mutex guards all of
 * it, while an atomic counter spans the pools.
 */
#include "web/diskpool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_threads{0}; // of every pool
constexpr auto IdleEnd = std::chrono::seconds(10);

bool ReserveThread()
{
    int now = g_threads.load();
    do {
        // A failed exchange reloads the count, so the bound is tested again before each new try.
        if (now >= DiskPool::ProgramMaxThreads)
            return false;
    } while (!g_threads.compare_exchange_weak(now, now + 1));
    return true;
}

} // namespace

struct DiskPool::Shared
{
    std::mutex mutex;
    std::condition_variable workCame;
    std::deque<std::function<void()>> queue;
    int threads = 0;
    int idle = 0;
    int maxThreads;
    bool givenUp = false; // its threads end once the work they were given is done
};

namespace {

void Work(const std::shared_ptr<DiskPool::Shared> &shared)
{
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        ++shared->idle;
        shared->workCame.wait_for(lock, IdleEnd,
                                  [&] { return !shared->queue.empty() || shared->givenUp; });
        --shared->idle;
        // Reached on idle timeout or when given up; work still queued is run first even then.
        if (shared->queue.empty())
            break;
        std::function<void()> work = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        work();
        lock.lock();
    }
    --shared->threads;
    --g_threads;
}

} // namespace

DiskPool::DiskPool(int maxThreads) : m_shared(std::make_shared<Shared>())
{
    m_shared->maxThreads = maxThreads;
}

DiskPool::~DiskPool()
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->givenUp = true;
    m_shared->workCame.notify_all();
}

bool DiskPool::Run(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    // Queued work already claims idle threads: with two idle and two queued, a third piece needs a
    // new thread.
    const bool waitingThread = m_shared->idle > int(m_shared->queue.size());
    if (!waitingThread && m_shared->threads < m_shared->maxThreads && ReserveThread()) {
        try {
            // The new thread blocks on the mutex held here, so it finds itself counted and the
            // work queued.
            std::thread([shared = m_shared] { Work(shared); }).detach();
            ++m_shared->threads;
        } catch (const std::system_error &) {
            --g_threads;
        }
    }
    if (m_shared->threads == 0)
        return false;
    m_shared->queue.push_back(std::move(work));
    m_shared->workCame.notify_one();
    return true;
}
