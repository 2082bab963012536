/*
 * Translates named keys and buttons, wheel notches and stick positions into calls on Input, and
 * holds no game logic itself. Key, button and wheel events first go to the observer, if one is
 * set, as raw input, so it also sees names that map to nothing; stick moves are not reported to
 * it. The observer is shared by the whole process, while the stick's last direction lives in the
 * current Input::Data.
 */
#include "platform/input/InputMap.h"

#include <cmath>

namespace kami::InputMap {
namespace {

NavDirection Arrow(std::string_view name) {
    if (name == "Left") return NavDirection::Left;
    if (name == "Right") return NavDirection::Right;
    if (name == "Up") return NavDirection::Up;
    if (name == "Down") return NavDirection::Down;
    return NavDirection::None;
}

NavDirection Pad(std::string_view name) {
    if (name == "dpleft") return NavDirection::Left;
    if (name == "dpright") return NavDirection::Right;
    if (name == "dpup") return NavDirection::Up;
    if (name == "dpdown") return NavDirection::Down;
    return NavDirection::None;
}

std::function<void(const Fed&)>& Observer() {
    static std::function<void(const Fed&)> observer;
    return observer;
}

void Tell(Fed fed) {
    if (Observer()) Observer()(fed);
}

void SubmitAndNextLine() {
    Input::FeedAction(InputAction::Submit);
    Input::FeedAction(InputAction::NextLine);
}

} // namespace

void SetObserver(std::function<void(const Fed&)> observer) {
    Observer() = std::move(observer);
}

// The order of the tests matters: Alt+Return has to be caught as fullscreen before the plain
// Return test, or it would submit as well. A release or an ignored repeat of a known key still
// returns true.
bool FeedKey(std::string_view name, bool down, bool repeat, Modifiers modifiers) {
    if (Observer()) {
        // Prefixes come in the fixed order Alt, Ctrl, Shift, so Tab with ctrl and shift is told as
        // "Ctrl+Shift+Tab".
        std::string full = std::string(modifiers.alt ? "Alt+" : "") + (modifiers.ctrl ? "Ctrl+" : "") +
                           (modifiers.shift ? "Shift+" : "") + std::string(name);
        Tell({Fed::Kind::Key, std::move(full), down, repeat});
    }
    if (name == "Left Ctrl" || name == "Right Ctrl") {
        if (!repeat) Input::FeedFastForward(down);
        return true;
    }
    if (name == "F11" || (modifiers.alt && (name == "Return" || name == "Keypad Enter"))) {
        if (down && !repeat) Input::FeedToggleFullscreen();
        return true;
    }
    if (name == "Return" || name == "Keypad Enter" || name == "Space") {
        if (down && !repeat) SubmitAndNextLine();
        return true;
    }
    if (name == "Escape" || name == "AC Back") {
        if (down && !repeat) Input::FeedAction(InputAction::Back);
        return true;
    }
    if (name == "Tab") {
        if (down) Input::FeedNavigate(modifiers.shift ? NavDirection::Previous : NavDirection::Next);
        return true;
    }
    if (NavDirection d = Arrow(name); d != NavDirection::None) {
        if (down) Input::FeedNavigate(d); // a held arrow repeats
        return true;
    }
    return false;
}

bool FeedControllerButton(std::string_view name, bool down) {
    if (Observer()) Tell({Fed::Kind::Button, std::string(name), down});
    if (name == "rightshoulder") {
        Input::FeedFastForward(down);
        return true;
    }
    if (!down) return name == "a" || name == "b" || Pad(name) != NavDirection::None;
    if (name == "a") {
        SubmitAndNextLine();
        return true;
    }
    if (name == "b") {
        Input::FeedAction(InputAction::Back);
        return true;
    }
    if (NavDirection d = Pad(name); d != NavDirection::None) {
        Input::FeedNavigate(d);
        return true;
    }
    return false;
}

void FeedWheel(float notches) {
    if (Observer()) Tell({Fed::Kind::Wheel, {}, false, false, notches});
    // One call feeds at most one NextLine: -3 notches advance one line, and turning up feeds
    // nothing.
    if (notches < 0) Input::FeedAction(InputAction::NextLine);
}

void FeedStick(float x, float y) {
    auto& data = Owned<Input::Data>::Current();
    constexpr float push = 0.5f, rest = 0.25f;
    // The gap between rest and push keeps a trembling stick from repeating. For x with y at 0: 0.6
    // feeds Right, 0.3 changes nothing, 0.1 rearms, and the next 0.6 feeds Right again.
    if (std::fabs(x) < rest && std::fabs(y) < rest) {
        data.stick = NavDirection::None;
        return;
    }
    if (data.stick != NavDirection::None) return;
    NavDirection d = NavDirection::None;
    // The stronger axis wins and a tie goes to the horizontal one: (0.6, -0.7) is Up, (0.6, 0.6)
    // is Right.
    if (std::fabs(x) >= std::fabs(y) && std::fabs(x) >= push)
        d = x < 0 ? NavDirection::Left : NavDirection::Right;
    else if (std::fabs(y) >= push)
        d = y < 0 ? NavDirection::Up : NavDirection::Down;
    if (d == NavDirection::None) return;
    data.stick = d;
    Input::FeedNavigate(d);
}

} // namespace kami::InputMap
