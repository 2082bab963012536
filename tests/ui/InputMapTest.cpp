/*
 * Checks how named keys, controller buttons, the wheel and the stick turn into the actions that
 * game code reads from Input. Tests feed raw events through InputMap, then call Latch to begin a
 * frame and collect what that frame reports into one comparable value. Input is static state, so
 * it is reset before each test and again between table cases.
 */
#include "platform/input/InputMap.h"
#include "platform/input/Input.h"

#include <gtest/gtest.h>

#include <string>

using namespace kami;

namespace {

// What one frame's input comes to, as game code reads it.
struct Seen {
    // Latch and several table rows fill this struct by position, so a new or moved field has to be
    // followed in all of them.
    bool submit = false, nextLine = false, back = false, fastForward = false, fullscreen = false;
    NavDirection navigate = NavDirection::None;
    bool operator==(const Seen&) const = default;
};

Seen Latch() {
    // The fullscreen toggle is taken separately, ahead of BeginFrame; the other values are read
    // after it, once the fed events belong to the current frame.
    const bool fullscreen = Input::TakeToggleFullscreen();
    Input::BeginFrame();
    return {Input::ActionPressedThisFrame(InputAction::Submit),
            Input::ActionPressedThisFrame(InputAction::NextLine),
            Input::ActionPressedThisFrame(InputAction::Back),
            Input::FastForwardHeld(),
            fullscreen,
            Input::NavigationThisFrame()};
}

class InputMapTest : public ::testing::Test {
protected:
    Input::Owner input;
    void SetUp() override { Input::Reset(); }
};

TEST_F(InputMapTest, KeysBecomeTheGamesActions) {
    struct Case {
        std::string key;
        InputMap::Modifiers mods;
        bool repeat;
        Seen want;
    };
    // One key raises two actions at once, so a menu can read Submit while dialogue reads NextLine.
    const Seen submitAndNext{true, true, false, false, false, NavDirection::None};
    const Case cases[] = {
        {"Space", {}, false, submitAndNext},
        {"Return", {}, false, submitAndNext},
        {"Keypad Enter", {}, false, submitAndNext},
        {"Space", {}, true, {}}, // a held key reads one line, not one per repeat
        {"Escape", {}, false, {false, false, true, false, false, NavDirection::None}},
        {"AC Back", {}, false, {false, false, true, false, false, NavDirection::None}},
        {"Right", {}, false, {.navigate = NavDirection::Right}},
        {"Up", {}, true, {.navigate = NavDirection::Up}}, // a held arrow keeps moving
        {"Tab", {}, false, {.navigate = NavDirection::Next}},
        {"Tab", {.shift = true}, false, {.navigate = NavDirection::Previous}},
        {"F11", {}, false, {.fullscreen = true}},
        {"Return", {.alt = true}, false, {.fullscreen = true}}, // the window's, not a Submit
        {"Left Ctrl", {}, false, {.fastForward = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (c.mods.alt ? " with Alt" : "") + (c.mods.shift ? " with Shift" : "") +
                     (c.repeat ? " repeated" : ""));
        // Without the reset, a key or an action from one row could show up in the next.
        Input::Reset();
        // FeedKey reports whether the key is one the game uses, not whether it caused an action:
        // the repeated Space is taken and still yields nothing.
        EXPECT_TRUE(InputMap::FeedKey(c.key, true, c.repeat, c.mods));
        EXPECT_EQ(Latch(), c.want);
        InputMap::FeedKey(c.key, false, false, c.mods);
        Seen after = Latch();
        // Fast-forward is a held state and ends only with the key's release, while the other flags
        // last for a single frame.
        EXPECT_FALSE(after.submit || after.nextLine || after.back || after.fullscreen || after.fastForward)
            << "a press is one frame's, and a released Ctrl stops fast-forward";
    }
    EXPECT_FALSE(InputMap::FeedKey("Q", true, false)) << "keys the game does not use are not taken";
}

TEST_F(InputMapTest, ControllerButtonsTheWheelAndTheStick) {
    struct Case {
        std::string button;
        Seen want;
    };
    const Case cases[] = {
        {"a", {true, true, false, false, false, NavDirection::None}},
        {"b", {false, false, true, false, false, NavDirection::None}},
        {"dpleft", {.navigate = NavDirection::Left}},
        {"dpdown", {.navigate = NavDirection::Down}},
        {"rightshoulder", {.fastForward = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Input::Reset();
        EXPECT_TRUE(InputMap::FeedControllerButton(c.button, true));
        EXPECT_EQ(Latch(), c.want);
        // Controller buttons count as keys here, just like the keyboard.
        EXPECT_TRUE(Input::KeysInUse());
        InputMap::FeedControllerButton(c.button, false);
        EXPECT_EQ(Latch(), Seen{});
    }
    EXPECT_FALSE(InputMap::FeedControllerButton("guide", true));

    InputMap::FeedWheel(1);
    EXPECT_EQ(Latch(), Seen{}) << "the wheel turned up reads nothing";
    InputMap::FeedWheel(-1);
    EXPECT_EQ(Latch(), (Seen{.nextLine = true})) << "turned down it reads the next line, and presses nothing";

    // The stick: a push past half way moves once; it must come back before it moves again.
    InputMap::FeedStick(0.3f, 0);
    EXPECT_EQ(Latch().navigate, NavDirection::None);
    InputMap::FeedStick(0.9f, 0.1f);
    EXPECT_EQ(Latch().navigate, NavDirection::Right);
    InputMap::FeedStick(1.0f, 0);
    EXPECT_EQ(Latch().navigate, NavDirection::None) << "held over, it does not repeat every event";
    // No frame begins between these two readings, so coming back near the centre readies the stick
    // as soon as it is fed.
    InputMap::FeedStick(0.1f, 0.1f);
    // Only y is past half way, so the 0.2 to the right does not count; the negative y means up.
    InputMap::FeedStick(0.2f, -0.8f);
    EXPECT_EQ(Latch().navigate, NavDirection::Up) << "y is down as the controller reports it";
}

TEST_F(InputMapTest, ATouchAfterAKeyHandsTheGameBackToThePointerAndATakenActionIsGone) {
    InputMap::FeedKey("Right", true, false);
    Latch();
    EXPECT_TRUE(Input::KeysInUse());
    // A frame without any input must not change who is in control.
    Latch();
    EXPECT_TRUE(Input::KeysInUse()) << "until something else is used";
    Input::FeedPointerDown({5, 5});
    Latch();
    EXPECT_FALSE(Input::KeysInUse());
    Input::FeedPointerUp({5, 5});
    // It works in the other direction too: a controller press after the touch brings the keys
    // back.
    InputMap::FeedControllerButton("a", true);
    Latch();
    EXPECT_TRUE(Input::KeysInUse());

    Input::Reset();
    InputMap::FeedKey("Return", true, false);
    // The frame is begun directly instead of through Latch, because the action has to be consumed
    // and then asked for again within the same frame.
    Input::BeginFrame();
    Input::ConsumeAction(InputAction::Submit);
    EXPECT_FALSE(Input::ActionPressedThisFrame(InputAction::Submit)) << "taken by the first reader";
    // Return raised both actions, and consuming one must clear that one alone.
    EXPECT_TRUE(Input::ActionPressedThisFrame(InputAction::NextLine)) << "the other action stays";
}

} // namespace
