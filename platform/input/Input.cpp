/*
 * Gathers input events between frames and turns them into one steady state per frame. The Feed
 * functions mostly write to `pending`; BeginFrame moves that into `state` and clears it, and the
 * queries read only `state`. An event therefore shows from the next BeginFrame on, and repeats of
 * one kind fed between two frames merge into one.
 */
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
    // A release fed before its press has reached a frame is noted separately, so that the press is
    // seen first and the release one frame later.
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

void Input::FeedKeyTap(Vector2 p) {
    FeedKeyPress(p);
    Now().pending.downThenUp = true;
}

void Input::FeedKeyPress(Vector2 p) {
    Data& d = Now();
    d.pending.position = p;
    d.pending.moved = true;
    d.pending.down = true;
    d.pending.keyTap = true;
}

void Input::FeedAction(InputAction action) {
    Data& d = Now();
    d.pending.keys = true;
    switch (action) {
    case InputAction::Submit:
        d.pending.submit = true;
        break;
    case InputAction::Back:
        d.pending.back = true;
        break;
    case InputAction::NextLine:
        d.pending.nextLine = true;
        break;
    case InputAction::Navigate:
        // A plain Navigate gives way to a direction already fed, while FeedNavigate replaces
        // whatever is there.
        if (d.pending.navigate == NavDirection::None) d.pending.navigate = NavDirection::Next;
        break;
    case InputAction::FastForward:
        // Bypasses `pending` because this is a level, not a press: it stays on until
        // FeedFastForward(false) or Reset.
        d.fastForwardHeld = true;
        break;
    }
}

void Input::FeedNavigate(NavDirection direction) {
    Data& d = Now();
    d.pending.keys = true;
    if (direction != NavDirection::None) d.pending.navigate = direction;
}

void Input::FeedFastForward(bool held) {
    Data& d = Now();
    d.pending.keys = true;
    d.fastForwardHeld = held;
}

bool Input::ActionPressedThisFrame(InputAction action) {
    const Data::State& s = Now().state;
    switch (action) {
    case InputAction::Submit:
        return s.submit;
    case InputAction::Back:
        return s.backPressed;
    case InputAction::NextLine:
        return s.nextLine;
    case InputAction::Navigate:
        return s.navigate != NavDirection::None;
    case InputAction::FastForward:
        return s.fastForward;
    }
    return false;
}

// Clears the press for the rest of this frame, so later queries miss it. A press already waiting
// in `pending` still arrives next frame.
void Input::ConsumeAction(InputAction action) {
    Data::State& s = Now().state;
    switch (action) {
    case InputAction::Submit:
        s.submit = false;
        break;
    case InputAction::Back:
        s.backPressed = false;
        break;
    case InputAction::NextLine:
        s.nextLine = false;
        break;
    case InputAction::Navigate:
        s.navigate = NavDirection::None;
        break;
    case InputAction::FastForward:
        break; // held, not a press
    }
}

void Input::BeginFrame() {
    Data& d = Now();
    d.state.pressed = d.state.released = d.state.secondaryPressed = d.state.backPressed = false;
    // Runs before the new press is applied: if a tap's release and a fresh press fall in one
    // frame, `held` must end up true.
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
    // Set after the check above, so the release waits for the next call: a tap reads as pressed
    // and held in one frame, released in the next.
    if (d.pending.downThenUp) d.deferredRelease = true;
    // An up with nothing held is dropped and reports no release.
    if (d.pending.up && d.state.held) {
        d.state.released = true;
        d.state.held = false;
    }
    d.state.secondaryPressed = d.pending.secondary;
    d.state.backPressed = d.pending.back;
    d.state.pressFromKeys = d.pending.down && d.pending.keyTap;
    d.state.backFromKeys = d.pending.back && d.pending.keys;
    d.state.submit = d.pending.submit;
    d.state.nextLine = d.pending.nextLine;
    d.state.navigate = d.pending.navigate;
    d.state.fastForward = d.fastForwardHeld;
    // The latest of the two kinds wins: a touch or click after a key hides the keys' focus.
    if (d.pending.keys) d.state.keysInUse = true;
    // Presses made by keys set `down` as well, so `keyTap` keeps them from counting as a click.
    if ((d.pending.down && !d.pending.keyTap) || d.pending.secondary) d.state.keysInUse = false;
    if (d.pending.mouse) d.state.touchPointer = false;
    if (d.pending.touch || d.pending.keyTap) d.state.touchPointer = true;
    // The one request that survives the clearing below; it stays pending across frames.
    const bool fullscreen = d.pending.toggleFullscreen;
    d.pending = {};
    d.pending.toggleFullscreen = fullscreen;
}

// Drops the deferred release too, so a tap cut off halfway does not report its release after the
// reset.
void Input::Reset() {
    Data& d = Now();
    d.state = {};
    d.pending = {};
    d.deferredRelease = false;
    d.fastForwardHeld = false;
    d.stick = NavDirection::None;
}

} // namespace kami
