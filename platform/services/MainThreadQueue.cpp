#include "platform/services/MainThreadQueue.h"

#include "platform/services/ExpansionFiles.h"

namespace kami {
namespace {

std::vector<std::function<void()>>& Queue() {
    static std::vector<std::function<void()>> queue;
    return queue;
}

} // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    Queue().push_back(std::move(work));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> now;
    now.swap(Queue());
    for (auto& work : now)
        work();
}

std::size_t MainThreadQueue::Pending() {
    return Queue().size();
}

void PlatformServices::Poll() {
    ExpansionFiles::Get().Step();
    MainThreadQueue::Drain();
}

} // namespace kami
