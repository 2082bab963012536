#pragma once

struct SDL_Window;

namespace kami {

// Sleeps until the window system has something for the window (input, a resize, an expose) or
// `milliseconds` have passed, without taking anything from SDL's event queue. Where SDL can only
// be asked to wait by pumping its events (and on X it pumps them several times for one wait), the
// window system's connection is waited on directly.
class EventWait final {
public:
    explicit EventWait(SDL_Window* window);
    void Wait(int milliseconds) const;

private:
    int connection = -1;     // the window system's socket, where it can be waited on
    void* display = nullptr; // its client library's connection, for what it has read already
};

} // namespace kami
