#include "platform/input/Input.h"

namespace kami {

Input::State Input::state{};
Input::Pending Input::pending{};
bool Input::deferredRelease = false;

void Input::FeedPointerDown(Vector2 p) {
    pending.position = p;
    pending.moved = true;
    pending.down = true;
}

void Input::FeedPointerMove(Vector2 p) {
    pending.position = p;
    pending.moved = true;
}

void Input::FeedPointerUp(Vector2 p) {
    pending.position = p;
    pending.moved = true;
    if (pending.down)
        pending.downThenUp = true;
    else
        pending.up = true;
}

void Input::FeedSecondaryPress(Vector2 p) {
    pending.position = p;
    pending.moved = true;
    pending.secondary = true;
}

void Input::FeedBack() {
    pending.back = true;
}

void Input::BeginFrame() {
    state.pressed = state.released = state.secondaryPressed = state.backPressed = false;
    if (deferredRelease) {
        deferredRelease = false;
        state.released = true;
        state.held = false;
    }
    if (pending.moved) state.position = pending.position;
    if (pending.down) {
        state.pressed = true;
        state.held = true;
    }
    if (pending.downThenUp) deferredRelease = true;
    if (pending.up && state.held) {
        state.released = true;
        state.held = false;
    }
    state.secondaryPressed = pending.secondary;
    state.backPressed = pending.back;
    pending = Pending{};
}

void Input::Reset() {
    state = State{};
    pending = Pending{};
    deferredRelease = false;
}

} // namespace kami
