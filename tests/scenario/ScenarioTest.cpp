/*
 * Plays scenario files from the test fixtures without a window and checks the exit code and the
 * printed report. Small components react to the pointer and to time, and count what happened to
 * them in fields that the scenarios can read by registered name. Each test goes through Play,
 * which points the content root at the fixtures, clears the shared counters, runs the file and
 * restores the root. The codes expected are 0 for a pass, 1 for a failed step and 2 for a file
 * that cannot be read.
 */
#include "platform/app/Scenario.h"
#include "platform/app/App.h"
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/store/Preferences.h"
#include "platform/ui/RectGeometry.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace kami;

namespace {

// Toggles its target when the pointer is pressed and released on it.
class Toggler final : public Component {
public:
    Ref<Node> target;
    int taps = 0;
    bool pressedHere = false;
    void Update() override {
        bool inside = ContainsWorldPoint(*GetNode(), Input::PointerPosition());
        if (Input::PointerPressedThisFrame()) pressedHere = inside;
        // A tap needs both the press and the release inside the node. A press that slides off, or
        // one that began elsewhere, changes nothing, and the flag is cleared at each release so it
        // cannot carry over.
        if (Input::PointerReleasedThisFrame()) {
            if (pressedHere && inside && target) {
                ++taps;
                target->SetActive(!target->ActiveSelf());
            }
            pressedHere = false;
        }
    }
};

// Follows the pointer while it is held after being pressed on this node.
class Follower final : public Component {
public:
    static inline int secondaries = 0;
    static inline int backs = 0;
    // Start fills this from the preferences, and -1 means that no language is stored.
    static inline int language = -1;
    int moves = 0;
    bool dragging = false;
    Vector2 last;
    void Start() override { language = Preferences::GetInt("Language", -1); }
    void Update() override {
        Vector2 p = Input::PointerPosition();
        if (Input::PointerPressedThisFrame()) {
            dragging = ContainsWorldPoint(*GetNode(), p);
            // Remembering the press position means that holding still is not a move: moves grows
            // only in frames where the pointer has changed place.
            last = p;
        } else if (dragging && Input::PointerHeld() && !(p == last)) {
            SetWorldPosition(*GetNode(), p);
            last = p;
            ++moves;
        }
        if (Input::PointerReleasedThisFrame()) dragging = false;
        if (Input::SecondaryPressedThisFrame()) ++secondaries;
        if (Input::BackPressedThisFrame()) ++backs;
    }
};

class Delayed final : public Component {
public:
    static inline int fired = 0;
    float delay = 1;
    Ref<Node> target;
    void Start() override { StartRoutine(Fire()); }
    // Counts after the delay even without a target, so the wait can be checked by itself.
    Routine Fire() {
        co_await WaitForSeconds{delay};
        ++fired;
        if (target) target->SetActive(true);
    }
};

KAMI_REGISTER_TYPES {
    Register<Toggler>("Toggler").KAMI_FIELD(target).KAMI_RUNTIME(taps);
    Register<Follower>("Follower")
        .KAMI_RUNTIME(moves)
        .KAMI_STATIC(secondaries)
        .KAMI_STATIC(backs)
        .KAMI_STATIC(language);
    Register<Delayed>("Delayed").KAMI_FIELD(delay).KAMI_FIELD(target).KAMI_STATIC(fired);
}

const std::string kFixtures = std::string(KAMISHIBAI_SOURCE_DIR) + "/tests/fixtures/scenario/";

// Returns RunScenario's code and puts its report into output.
int Play(const std::string& name, std::string& output) {
    Assets::SetContentRoot(kFixtures);
    ContentLoader::RegisterAssetKinds();
    // Statics outlive a run, so counts from one scenario would otherwise leak into the next.
    Delayed::fired = Follower::secondaries = Follower::backs = 0;
    AppOptions options;
    options.headless = true;
    std::ostringstream out;
    int rc = RunScenario(
        kFixtures + name, options,
        [](App& app) { app.GetEngine().SetScreenBuilder(ContentLoader::MakeScreenBuilder()); }, out);
    output = out.str();
    // Later tests in the same process expect the normal content root.
    Assets::SetContentRoot(Assets::DefaultContentRoot());
    return rc;
}

TEST(Scenario, TapsDragsWaitsAndEveryKindOfCheckPass) {
    std::string out;
    EXPECT_EQ(Play("pass.yaml", out), 0) << out;
    EXPECT_NE(out.find("ok   step 11 (line 16): drag:"), std::string::npos) << out;
    EXPECT_NE(out.find("scenario passed: 26 steps"), std::string::npos) << out;
}

TEST(Scenario, AFailingStepSaysWhereAndWhatItFound) {
    std::string out;
    EXPECT_EQ(Play("fail.yaml", out), 1);
    EXPECT_NE(
        out.find("FAIL step 2 (line 4): expect: {value: /Canvas/Button#Toggler.taps, equals: 3}: found 1"),
        std::string::npos)
        << out;
    EXPECT_EQ(out.find("step 3"), std::string::npos) << "no step runs after a failure";
}

// The report must give the time limit and the state found, so a timeout shows what was still
// missing.
TEST(Scenario, AnUntilThatNeverHoldsTimesOut) {
    std::string out;
    EXPECT_EQ(Play("timeout.yaml", out), 1);
    EXPECT_NE(out.find("not reached within 0.5"), std::string::npos) << out;
    EXPECT_NE(out.find("found active in hierarchy false"), std::string::npos) << out;
}

TEST(Scenario, AMissingFileIsAClearError) {
    std::string out;
    EXPECT_EQ(Play("no-such-scenario.yaml", out), 2);
    EXPECT_NE(out.find("cannot read the scenario"), std::string::npos) << out;
}

} // namespace
