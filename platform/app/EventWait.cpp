#include "platform/app/EventWait.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>

namespace kami {

EventWait::EventWait(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display) {
        display = info.info.x11.display;
        connection = ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
}

void EventWait::Wait(int milliseconds) const {
    if (milliseconds <= 0) return;
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (connection >= 0) {
        // Events the library has read from the socket but SDL has not taken yet do not wake a
        // poll; they are the next frame's at once.
        if (QLength(static_cast<Display*>(display)) > 0) return;
        pollfd socket{connection, POLLIN, 0};
        (void)poll(&socket, 1, milliseconds);
        return;
    }
#endif
    SDL_WaitEventTimeout(nullptr, milliseconds); // leaves the event queued
    // That wait leaves its end-of-poll marker ahead of what came meanwhile; the next poll would
    // stop at it and leave the event to the frame after.
    SDL_FlushEvent(SDL_POLLSENTINEL);
}

} // namespace kami
