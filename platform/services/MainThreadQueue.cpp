#include "platform/services/MainThreadQueue.h"

#include "platform/services/ExpansionFiles.h"
#include "platform/store/DiskWriter.h"

#include <mutex>

namespace kami {
namespace {

// A phone's system answers on its own threads (a permission dialog's result arrives on the UI
// thread), so posting is guarded; the work itself runs unlocked on the main thread.
std::mutex& QueueLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::function<void()>>& Queue() {
    static std::vector<std::function<void()>> queue;
    return queue;
}

} // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard guard(QueueLock());
    Queue().push_back(std::move(work));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> now;
    {
        std::lock_guard guard(QueueLock());
        now.swap(Queue());
    }
    for (auto& work : now)
        work();
}

std::size_t MainThreadQueue::Pending() {
    std::lock_guard guard(QueueLock());
    return Queue().size();
}

void PlatformServices::Poll() {
    ExpansionFiles::Get().Step();
    DiskWriter::Deliver();
    MainThreadQueue::Drain();
}

} // namespace kami
