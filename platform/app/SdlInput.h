#pragma once

#include <map>

union SDL_Event;
struct _SDL_GameController;

namespace kami {

// The desktop's keys, wheel and controllers, turned into the game's actions through the input
// map. Controllers are opened as they are plugged in and closed as they go.
class SdlInput final {
public:
    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Returns true when the event was a key, wheel or controller event (taken here).
    bool Handle(const SDL_Event& event);

private:
    struct Pad {
        _SDL_GameController* controller = nullptr;
        float x = 0, y = 0;
    };
    std::map<int, Pad> pads; // by joystick instance id
    bool started = false;
};

} // namespace kami
