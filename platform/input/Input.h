#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Owned.h"

#include <cstdint>

namespace kami {

// What the game asks of the player's keys, mouse wheel and controller buttons. Game code reads
// these, never key codes; taps stay taps.
enum class InputAction { Submit, Back, NextLine, Navigate, FastForward };
// Where a Navigate action points: the four directions, or the next/previous in reading order.
enum class NavDirection { None, Left, Right, Up, Down, Next, Previous };

// What the player did this frame. Backends (the window) and scenario drivers feed raw events at
// any time; the engine latches them once per frame (at its start), so every component reading
// Input during one frame sees the same Now().state.
//
// Positions are screen pixels, origin bottom-left, y up.
class Input final {
public:
    // ---- reading (game code)
    [[nodiscard]] static Vector2 PointerPosition() { return Now().state.position; }
    [[nodiscard]] static bool PointerPressedThisFrame() { return Now().state.pressed; }
    [[nodiscard]] static bool PointerHeld() { return Now().state.held; }
    [[nodiscard]] static bool PointerReleasedThisFrame() { return Now().state.released; }
    // A right click, or two fingers down in the same frame.
    [[nodiscard]] static bool SecondaryPressedThisFrame() { return Now().state.secondaryPressed; }
    // Escape on a keyboard, the back key on Android.
    [[nodiscard]] static bool BackPressedThisFrame() { return Now().state.backPressed; }
    [[nodiscard]] static int TouchCount() { return Now().state.held ? 1 : 0; }
    // An action started this frame (Navigate: see NavigationThisFrame; FastForward: held).
    [[nodiscard]] static bool ActionPressedThisFrame(InputAction action);
    [[nodiscard]] static NavDirection NavigationThisFrame() { return Now().state.navigate; }
    [[nodiscard]] static bool FastForwardHeld() { return Now().state.fastForward; }
    // The one who reads an action takes it, so that one key press does one thing.
    static void ConsumeAction(InputAction action);
    [[nodiscard]] static bool PressFromKeysThisFrame() { return Now().state.pressFromKeys; }
    [[nodiscard]] static bool BackFromKeysThisFrame() { return Now().state.backFromKeys; }
    // Keys or a controller were used more recently than a touch or a click.
    [[nodiscard]] static bool KeysInUse() { return Now().state.keysInUse; }
    // The pointer is a mouse's, which rests over what it points at (hover shows); a finger and a
    // key's tap leave it where they lifted, and nothing hovers there.
    [[nodiscard]] static bool PointerHovers() { return !Now().state.touchPointer; }
    // Frame-indexed: mouse button 0 primary, 1 secondary.
    [[nodiscard]] static bool GetMouseButtonDown(int button) {
        return button == 0 ? Now().state.pressed : button == 1 ? Now().state.secondaryPressed : false;
    }
    [[nodiscard]] static bool GetMouseButton(int button) { return button == 0 && Now().state.held; }
    [[nodiscard]] static bool GetMouseButtonUp(int button) { return button == 0 && Now().state.released; }

    // ---- feeding (backends, scenario drivers)
    static void FeedPointerDown(Vector2 position);
    static void FeedPointerMove(Vector2 position);
    static void FeedPointerUp(Vector2 position);
    static void FeedSecondaryPress(Vector2 position);
    static void FeedBack();
    // What moves the pointer: a finger (true) or a mouse (false). A mouse until told otherwise.
    static void FeedPointerIsTouch(bool touch) { (touch ? Now().pending.touch : Now().pending.mouse) = true; }
    // A tap made for a key or a controller (down now, up in the next frame): everything reads it
    // as a tap there, except that the keys stay the device in use.
    static void FeedKeyTap(Vector2 position);
    // A press, a move and a release made for keys (an item carried with the keys), read like the
    // pointer's own.
    static void FeedKeyPress(Vector2 position);
    static void FeedKeyMove(Vector2 position) { FeedPointerMove(position); }
    static void FeedKeyRelease(Vector2 position) { FeedPointerUp(position); }
    // An action from a key, the wheel or a controller button (Back: same as FeedBack).
    static void FeedAction(InputAction action);
    static void FeedNavigate(NavDirection direction);
    static void FeedFastForward(bool held);
    // The window's own keys (fullscreen), taken by the backend once per frame.
    static void FeedToggleFullscreen() { Now().pending.toggleFullscreen = true; }
    [[nodiscard]] static bool TakeToggleFullscreen() {
        const bool asked = Now().pending.toggleFullscreen;
        Now().pending.toggleFullscreen = false;
        return asked;
    }

    // Applies what was fed since the last frame. Called by the engine at the start of a frame.
    static void BeginFrame();
    // Forgets everything (tests, screen resets).
    static void Reset();

    // What the facade reads and feeds. A press and its release fed before the same frame are
    // spread over two frames, so the press is seen down in one frame and up in the next.
    struct Data {
        struct State {
            Vector2 position;
            bool pressed, held, released, secondaryPressed, backPressed;
            bool submit, nextLine, fastForward, keysInUse, touchPointer;
            NavDirection navigate;
            // This frame's press and back came from keys or a controller (a recording of the
            // session writes down the keys, not what they did).
            bool pressFromKeys, backFromKeys;
        } state{};
        struct Pending {
            Vector2 position;
            bool moved, down, up, secondary, back;
            bool downThenUp; // both arrived before one frame: release in the next
            bool submit, nextLine, keys, toggleFullscreen, keyTap, touch, mouse;
            NavDirection navigate;
        } pending{};
        bool fastForwardHeld = false;
        // The left stick's direction as last fed (a move is one Navigate until it comes back).
        NavDirection stick = NavDirection::None;
        bool deferredRelease = false;
    };
    // The input of one running game (the app owns one; a test may make a fresh one).
    using Owner = Owned<Data>::Owner;

private:
    static Data& Now() { return Owned<Data>::Current(); }
};

} // namespace kami
