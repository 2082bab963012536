#pragma once

#include "platform/input/Input.h"

#include <functional>
#include <string>
#include <string_view>

namespace kami {

// The one place where keys, mouse buttons, the wheel and controller buttons become the game's
// actions. Keys and buttons are named as the window layer names them ("Space", "Return",
// "Keypad Enter", "Left Ctrl", "F11"; controller buttons "a", "b", "dpright", "rightshoulder"),
// so the window and scripted scenarios feed the same names through the same table.
//
//   Submit and Next line   Return, Keypad Enter, Space; controller a
//   Next line              the mouse wheel turned down
//   Back                   Escape, the back key; controller b
//   Navigate               arrows, Tab (Shift+Tab back); the D-pad and the left stick
//   FastForward (held)     either Ctrl; controller right shoulder
//   fullscreen             F11, Alt+Return (the window's, not the game's)
//
// A left click stays a tap and a right click the secondary press: the pointer paths are the
// touch paths and are not remapped.
namespace InputMap {

struct Modifiers {
    bool alt = false, ctrl = false, shift = false;
};

// Feeds what a key does; returns false for a key the game does not use.
bool FeedKey(std::string_view name, bool down, bool repeat, Modifiers modifiers = {});
// Feeds what a controller button does; returns false for a button the game does not use.
bool FeedControllerButton(std::string_view name, bool down);
// The wheel, in notches: negative is towards the player (down).
void FeedWheel(float notches);
// The left stick, each axis -1..1 with y down as the controller reports it; a push past half
// way is one Navigate, and the stick must come back before it navigates again.
void FeedStick(float x, float y);

// What was fed, as it was fed: a recording of the session writes these down.
struct Fed {
    enum class Kind { Key, Button, Wheel } kind = Kind::Key;
    std::string name; // key or button name, modifiers written before it ("Shift+Tab")
    bool down = false, repeat = false;
    float notches = 0; // the wheel's
};
// Called with everything fed from now on (empty: nobody listens).
void SetObserver(std::function<void(const Fed&)> observer);

} // namespace InputMap
} // namespace kami
