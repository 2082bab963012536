#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Owned.h"

#include <cstdint>

namespace kami {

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
        } state{};
        struct Pending {
            Vector2 position;
            bool moved, down, up, secondary, back;
            bool downThenUp; // both arrived before one frame: release in the next
        } pending{};
        bool deferredRelease = false;
    };
    // The input of one running game (the app owns one; a test may make a fresh one).
    using Owner = Owned<Data>::Owner;

private:
    static Data& Now() { return Owned<Data>::Current(); }
};

} // namespace kami
