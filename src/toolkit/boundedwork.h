#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Disk work that may never end (a network share whose server is gone), run in a thread of its
// own while the UI thread waits in an event loop: painting, timers and the page go on, the
// user's input is held back for after the work, and no window closes meanwhile. The work is given
// up once it has given no sign of life for SilenceMs; it then ends whenever its disk answers and
// touches nothing else.
class BoundedWork
{
public:
    static constexpr int SilenceMs = 1500;

    // What the work tells while it runs: each sign is an answer of the disk.
    class Signs
    {
    public:
        void Give() { m_count.fetch_add(1, std::memory_order_relaxed); }
        unsigned Count() const { return m_count.load(std::memory_order_relaxed); }

    private:
        std::atomic<unsigned> m_count{0};
    };
    using Work = std::function<void(Signs &)>;

    // Whether the work ran to its end. Work of the same key still running from an earlier call
    // is waited for first and never started twice, so a disk that does not answer holds one
    // thread per key however often it is asked. A thread that cannot be made is work not done.
    bool Run(const QString &key, Work work);

    struct Pending;

private:
    QHash<QString, std::shared_ptr<Pending>> m_stuck; // on the UI thread alone
};
