#pragma once

#include <functional>
#include <vector>

namespace kami {

// Completions of platform services wait here until PlatformServices::Poll runs them on the main
// thread, so a callback never runs inside the call that asked for it.
class MainThreadQueue final {
public:
    static void Post(std::function<void()> work);
    // Runs what was posted before this call; work posted meanwhile waits for the next one.
    static void Drain();
    [[nodiscard]] static std::size_t Pending();
};

// The per-frame entry point of this folder (the expansion fetch, the disk writer's finished writes,
// queued completions). The app
// calls it once a frame on the main thread, after Network::Poll.
class PlatformServices final {
public:
    static void Poll();
};

} // namespace kami
