#include "platform/input/Input.h"

namespace kami {

void Input::FeedPointerDown(Vector2 p) {
    Data& d = Now();
    d.pending.position = p;
    d.pending.moved = true;
    d.pending.down = true;
}

void Input::FeedPointerMove(Vector2 p) {
    Data& d = Now();
    d.pending.position = p;
    d.pending.moved = true;
}

void Input::FeedPointerUp(Vector2 p) {
    Data& d = Now();
    d.pending.position = p;
    d.pending.moved = true;
    if (d.pending.down)
        d.pending.downThenUp = true;
    else
        d.pending.up = true;
}

void Input::FeedSecondaryPress(Vector2 p) {
    Data& d = Now();
    d.pending.position = p;
    d.pending.moved = true;
    d.pending.secondary = true;
}

void Input::FeedBack() {
    Data& d = Now();
    d.pending.back = true;
}

void Input::BeginFrame() {
    Data& d = Now();
    d.state.pressed = d.state.released = d.state.secondaryPressed = d.state.backPressed = false;
    if (d.deferredRelease) {
        d.deferredRelease = false;
        d.state.released = true;
        d.state.held = false;
    }
    if (d.pending.moved) d.state.position = d.pending.position;
    if (d.pending.down) {
        d.state.pressed = true;
        d.state.held = true;
    }
    if (d.pending.downThenUp) d.deferredRelease = true;
    if (d.pending.up && d.state.held) {
        d.state.released = true;
        d.state.held = false;
    }
    d.state.secondaryPressed = d.pending.secondary;
    d.state.backPressed = d.pending.back;
    d.pending = {};
}

void Input::Reset() {
    Data& d = Now();
    d.state = {};
    d.pending = {};
    d.deferredRelease = false;
}

} // namespace kami
