/*
 * Turns SDL key, wheel and controller events into calls on InputMap. Open controllers are kept by
 * joystick instance id, which later removal and axis events carry, so those events find their pad
 * again. Handle claims an event by its kind, even when nothing is fed from it. If the controller
 * subsystem does not start, keys and wheel still work.
 */
#include "platform/app/SdlInput.h"

#include "platform/engine/Log.h"
#include "platform/input/InputMap.h"

#include <SDL.h>

namespace kami {

SdlInput::SdlInput() {
    // The controller layer brings its own mapping database; SDL_GAMECONTROLLERCONFIG adds to it.
    started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started) LogWarning(std::string("no controllers: ") + SDL_GetError());
}

// Controllers are closed while their subsystem is still up. It is quit only if this object's own
// start succeeded, because SDL counts starts and quits and the two must match.
SdlInput::~SdlInput() {
    for (auto& [id, pad] : pads)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    pads.clear();
    if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool SdlInput::Handle(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const Uint16 mod = ev.key.keysym.mod;
        InputMap::Modifiers m{(mod & KMOD_ALT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0};
        InputMap::FeedKey(SDL_GetKeyName(ev.key.keysym.sym), ev.type == SDL_KEYDOWN, ev.key.repeat != 0, m);
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) return true;
        float y = static_cast<float>(ev.wheel.y);
        if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        InputMap::FeedWheel(y);
        return true;
    }
    case SDL_CONTROLLERDEVICEADDED: {
        // In this event the id is a device index, which serves only for opening; the lasting
        // instance id is asked for after the open.
        if (!SDL_IsGameController(ev.cdevice.which)) return true;
        SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which);
        if (!c) {
            LogWarning(std::string("cannot open the controller: ") + SDL_GetError());
            return true;
        }
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // A second open of the same device returns the same controller with its count raised, so
        // this close gives back only the extra count and the stored pointer stays valid.
        if (pads.count(id)) {
            SDL_GameControllerClose(c); // already open (added at start and again by the event)
            return true;
        }
        pads[id].controller = c;
        const char* name = SDL_GameControllerName(c);
        LogInfo(std::string("controller connected: ") + (name ? name : "unnamed"));
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        auto it = pads.find(ev.cdevice.which);
        if (it != pads.end()) {
            SDL_GameControllerClose(it->second.controller);
            pads.erase(it);
            InputMap::FeedControllerButton("rightshoulder", false); // a held fast-forward ends
            LogInfo("controller disconnected");
        }
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const char* name =
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(ev.cbutton.button));
        if (name) InputMap::FeedControllerButton(name, ev.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        auto it = pads.find(ev.caxis.which);
        if (it == pads.end()) return true;
        const float v = static_cast<float>(ev.caxis.value) / 32767.0f;
        if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            it->second.x = v;
        else if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            it->second.y = v;
        else
            return true;
        // An event brings one axis but the map takes both, so the other comes from the pad's
        // stored value: x at 0.5, then a y event of 32767, feeds (0.5, 1).
        InputMap::FeedStick(it->second.x, it->second.y);
        return true;
    }
    default:
        return false;
    }
}

} // namespace kami
