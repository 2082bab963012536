/*
 * Runs Animator inside a real Engine and checks playback, transitions, fades, clip events, resets
 * and the kinds of property a clip can set. A test parses its controller from YAML text, hangs the
 * Animator on a node, makes requests such as Play or SetTrigger, and then steps the engine so that
 * they take effect. The outcome is read back from the state info, from the fields of the animated
 * nodes, or from the call lists that the Probe components keep. Steps are a sixteenth of a second,
 * save in two tests that take one long step to cross several events or states at once. Expected
 * numbers therefore follow from counting frames, and adding or moving a step shifts the checks
 * after it.
 */
#include "tests/anim/AnimTestSupport.h"

#include "platform/content/Assets.h"

#include <gtest/gtest.h>

using namespace kami;

namespace {

// A power of two: playheads land exactly on key, event and exit times.
constexpr double kFrame = 1.0 / 16.0;

// Builds a new engine with the tree Canvas/Owner/Panel for each test. Animators sit on Owner
// unless a test says otherwise, so a track path of "Panel" resolves to the child whose position
// X() reads.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAnimation(engine);
        root = engine.CreateRoot("Canvas");
        owner = root->CreateChild("Owner");
        panel = owner->CreateChild("Panel");
    }
    // Adds an Animator to the given node, or to Owner when none is given. Without a Play the first
    // state in the YAML runs from the next frame on. Each call adds another component, so a loop
    // over cases has to destroy the old animator before making one on the same node.
    Animator* Make(const std::string& yaml, Node* at = nullptr) {
        Node* n = at ? at : owner;
        auto* a = n->AddComponent<Animator>();
        a->controller = ParseOrFail(yaml);
        return a;
    }
    // Sixteen frames make one second at time scale 1, so for a clip of length 1 at speed 1 the
    // normalised time after n frames is n/16.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(kFrame);
    }
    // Counts plays of the clip and does not wrap: 1.5 means half-way through the second pass.
    static float Nt(const Animator* a) { return a->GetCurrentAnimatorStateInfo(0).normalizedTime; }
    static bool In(const Animator* a, const char* state) {
        return a->GetCurrentAnimatorStateInfo(0).IsName(state);
    }
    float X() const { return panel->rect.anchoredPosition.x; }

    // Owns the tree. The node pointers below are plain references into it and dangle once the
    // engine drops the Canvas root.
    Engine engine;
    Node* root = nullptr;
    Node* owner = nullptr;
    Node* panel = nullptr;
};

// One second moving Panel's x from 0 to 100, as a looping and as a non-looping state.
const char* const kMove = R"(
states:
  - {name: Loop, clip: Move, loop: true}
  - {name: Once, clip: Move}
  - {name: Other, clip: Move}
clips:
  Move:
    length: 1
    tracks:
      - {path: Panel, property: anchoredPosition.x, keys: [[0, 0], [1, 100]]}
)";

TEST_F(AnimatorTest, NormalisedTimeGrowsPastOneAndTheClipLoopsOrHolds) {
    struct Case {
        const char* state;
        float xAtHalf, xAtOne, xAtOneAndHalf, xAtTwo;
    };
    // At 1.0 the looping state is already back at the first key, x = 0, while the other holds the
    // last key, x = 100. Both report the same growing time, so x is what tells them apart.
    for (const Case& c : {Case{"Loop", 50, 0, 50, 0}, Case{"Once", 50, 100, 100, 100}}) {
        SCOPED_TRACE(c.state);
        Animator* a = Make(kMove);
        a->Play(c.state);
        Frames(8);
        EXPECT_FLOAT_EQ(Nt(a), 0.5f);
        EXPECT_FLOAT_EQ(X(), c.xAtHalf);
        Frames(8);
        EXPECT_FLOAT_EQ(Nt(a), 1.0f);
        EXPECT_FLOAT_EQ(X(), c.xAtOne);
        Frames(8);
        EXPECT_FLOAT_EQ(Nt(a), 1.5f);
        EXPECT_FLOAT_EQ(X(), c.xAtOneAndHalf);
        Frames(8);
        EXPECT_GE(Nt(a), 2.0f); // played twice
        EXPECT_FLOAT_EQ(X(), c.xAtTwo);
        EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 1.0f);
        // Left in place, this animator would go on writing Panel's x against the one the next case
        // adds.
        engine.Destroy(a);
        Frames(1);
    }
}

TEST_F(AnimatorTest, PlayTakesEffectAtTheNextUpdateAndTheLastRequestWins) {
    Animator* a = Make(kMove);
    auto* driver = owner->AddComponent<Driver>();
    Frames(4); // default state (the first) has run a quarter
    std::string seenInUpdate, seenInLateUpdate;
    float ntInUpdate = -1;
    // The two callbacks look at the animator from both sides of its turn: in Update the old state
    // still answers, at the 0.25 it had reached, and in LateUpdate of the same frame the new state
    // is current. They capture locals by reference, so no frame may run after the test body has
    // ended.
    driver->onUpdate = [&] {
        a->Play("Once");
        a->Play("Other"); // the later request is the one that plays
        seenInUpdate = In(a, "Loop") ? "Loop" : "?";
        ntInUpdate = Nt(a);
    };
    driver->onLateUpdate = [&] {
        seenInLateUpdate = In(a, "Other") ? "Other" : In(a, "Once") ? "Once" : "?";
    };
    Frames(1);
    EXPECT_EQ(seenInUpdate, "Loop");
    EXPECT_FLOAT_EQ(ntInUpdate, 0.25f);
    EXPECT_EQ(seenInLateUpdate, "Other");
    // Stops the requests, so that a frame added below would not ask for "Once" and "Other" again.
    driver->onUpdate = nullptr;
    EXPECT_FLOAT_EQ(Nt(a), 1.0f / 16.0f); // started at 0 and advanced by the frame
}

TEST_F(AnimatorTest, PlayFromANormalisedTimeRestartsAndWithoutOneContinues) {
    Animator* a = Make(kMove);
    // The third argument is the normalised start. The request is taken up within the frame, which
    // then adds its own 1/16, hence 0.5625 after one frame.
    a->Play("Once", 0, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(Nt(a), 0.5f + 1.0f / 16);
    a->Play("Once"); // already playing: no restart
    Frames(1);
    EXPECT_FLOAT_EQ(Nt(a), 0.5f + 2.0f / 16);
    // Giving 0 is not the same as leaving the time out: the explicit value moves the playhead
    // although the state is already playing.
    a->Play("Once", 0, 0); // restart
    Frames(2);
    EXPECT_FLOAT_EQ(Nt(a), 2.0f / 16);
    EXPECT_FLOAT_EQ(X(), 12.5f);
    a->Play("Once", 0, 1.5f); // past the end: holds the last frame, time reads past 1
    Frames(1);
    EXPECT_FLOAT_EQ(Nt(a), 1.5f + 1.0f / 16);
    EXPECT_FLOAT_EQ(X(), 100);
}

TEST_F(AnimatorTest, SpeedsScaleTheTimeAndTheReportedLength) {
    Animator* a = Make(R"(
parameters: [{name: mult, type: float, default: 1}]
states:
  - {name: S, clip: C, speed: 2, speedParameter: mult}
clips:
  C: {length: 1, tracks: [{path: Panel, property: anchoredPosition.x, keys: [[0, 0], [1, 100]]}]}
)");
    // The state runs at speed 2 times mult 1, so two frames (0.125 s) cover 0.25 of the clip, and
    // the reported length is 1 / 2 = 0.5 s.
    Frames(2);
    EXPECT_FLOAT_EQ(Nt(a), 0.25f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 0.5f);
    a->SetFloat("mult", 0.5f);
    a->speed = 2; // the animator's own multiplier
    // Now 2 * 0.5 from the state times 2 from the animator gives a rate of 2, and another 0.125 s
    // adds 0.25.
    Frames(2);
    EXPECT_FLOAT_EQ(Nt(a), 0.5f);
    // The reported speed is the state's 2 * 0.5 and leaves out the animator's own multiplier.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).speed, 1.0f);
    a->SetFloat("mult", -1); // backwards
    a->speed = 1;
    // The rate is 2 * -1 = -2, so four frames (0.25 s) take the time from 0.5 back to exactly 0.
    Frames(4);
    EXPECT_FLOAT_EQ(Nt(a), 0.0f);
    EXPECT_LT(a->GetCurrentAnimatorStateInfo(0).speed, 0.0f);
}

// Both transitions of Idle wait for the same trigger, which makes their order in the list decide
// where "go" leads. The states have no clips, as only the parameters matter here.
const char* const kTriggers = R"(
parameters:
  - {name: go, type: trigger}
  - {name: back, type: trigger}
states:
  - name: Idle
    transitions:
      - {to: A, conditions: [go]}
      - {to: B, conditions: [go]}
  - name: A
    transitions:
      - {to: Idle, conditions: [back]}
  - name: B
)";

TEST_F(AnimatorTest, ATriggerIsConsumedByOneTransitionAndOtherwiseStaysPending) {
    Animator* a = Make(kTriggers);
    Frames(1);
    a->SetTrigger("back"); // Idle has no transition on it
    Frames(5);
    EXPECT_TRUE(In(a, "Idle"));
    EXPECT_TRUE(a->GetBool("back")); // still pending

    a->SetTrigger("go");
    Frames(1);
    EXPECT_TRUE(In(a, "A")); // the first transition took it; the second never saw it
    EXPECT_FALSE(a->GetBool("go"));
    EXPECT_TRUE(a->GetBool("back"));
    Frames(1);
    EXPECT_TRUE(In(a, "Idle")); // A uses the pending trigger at its first chance
    EXPECT_FALSE(a->GetBool("back"));

    // Set and reset between two frames, the trigger is gone before the animator looks at it.
    a->SetTrigger("go");
    a->ResetTrigger("go");
    Frames(2);
    EXPECT_TRUE(In(a, "Idle"));
}

TEST_F(AnimatorTest, TransitionsByEachConditionType) {
    struct Case {
        const char* condition;
        // falseSet puts the parameters where the condition just fails, and trueSet makes the
        // change that satisfies it.
        std::function<void(Animator*)> falseSet, trueSet;
    };
    // The values sit on the boundary: greater and less are strict, so 3 is neither above nor below
    // 3, and 0.5 neither above nor below 0.5. In the last case n = 1 already meets the first
    // condition while f is still 1, which shows that all conditions of a transition must hold
    // together.
    const std::vector<Case> cases = {
        {"[go]", [](Animator*) {}, [](Animator* a) { a->SetTrigger("go"); }},
        {"[{param: on, equals: true}]", [](Animator* a) { a->SetBool("on", false); },
         [](Animator* a) { a->SetBool("on", true); }},
        {"[{param: on, equals: false}]", [](Animator* a) { a->SetBool("on", true); },
         [](Animator* a) { a->SetBool("on", false); }},
        {"[{param: n, equals: 3}]", [](Animator* a) { a->SetInteger("n", 2); },
         [](Animator* a) { a->SetInteger("n", 3); }},
        {"[{param: n, notEquals: 0}]", [](Animator* a) { a->SetInteger("n", 0); },
         [](Animator* a) { a->SetInteger("n", -1); }},
        {"[{param: n, greater: 3}]", [](Animator* a) { a->SetInteger("n", 3); },
         [](Animator* a) { a->SetInteger("n", 4); }},
        {"[{param: n, less: 3}]", [](Animator* a) { a->SetInteger("n", 3); },
         [](Animator* a) { a->SetInteger("n", 2); }},
        {"[{param: f, greater: 0.5}]", [](Animator* a) { a->SetFloat("f", 0.5f); },
         [](Animator* a) { a->SetFloat("f", 0.75f); }},
        {"[{param: f, less: 0.5}]", [](Animator* a) { a->SetFloat("f", 0.5f); },
         [](Animator* a) { a->SetFloat("f", 0.25f); }},
        {"[{param: n, greater: 0}, {param: f, less: 0.5}]", [](Animator* a) { a->SetInteger("n", 1); },
         [](Animator* a) { a->SetFloat("f", 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        Animator* a = Make(std::string(R"(
parameters:
  - {name: go, type: trigger}
  - {name: on, type: bool, default: true}
  - {name: n, type: int}
  - {name: f, type: float, default: 1}
states:
  - name: Idle
    transitions: [{to: Hit, conditions: )") +
                           c.condition + "}]\n  - name: Hit\n");
        // Must come before the first frame: "on" defaults to true, so the case that waits for true
        // would otherwise leave Idle at once.
        c.falseSet(a);
        Frames(2);
        EXPECT_TRUE(In(a, "Idle"));
        c.trueSet(a);
        Frames(1);
        EXPECT_TRUE(In(a, "Hit"));
        engine.Destroy(a);
        Frames(1);
    }
}

TEST_F(AnimatorTest, ExitTimesBelowOneComeRoundEveryLoopAndFromOneOnPassOnce) {
    Animator* a = Make(R"(
parameters: [{name: armed, type: bool}]
states:
  - name: Loop
    clip: Second
    loop: true
    transitions: [{to: Done, exitTime: 0.5, conditions: [armed]}]
  - name: Once
    clip: Second
    loop: true
    transitions: [{to: Done, exitTime: 1.0, conditions: [armed]}]
  - name: Plain
    clip: Second
    transitions: [{to: Done, exitTime: 0.75}]
  - name: Done
clips:
  Second: {length: 1}
)");
    // Plain: no conditions, leaves on the frame its time reaches 0.75.
    a->Play("Plain");
    // Eleven frames reach 0.6875, just short of the exit time, and the twelfth lands on 0.75
    // exactly.
    Frames(11);
    EXPECT_TRUE(In(a, "Plain"));
    Frames(1);
    EXPECT_TRUE(In(a, "Done"));

    // Loop: not armed at 0.5; armed later, it leaves at 1.5.
    a->Play("Loop");
    // Ten frames reach 0.625, so the first pass over 0.5 happens unarmed. Arming afterwards does
    // not make up for it; the state waits for 0.5 of the next loop, at frame 24.
    Frames(10);
    EXPECT_TRUE(In(a, "Loop"));
    a->SetBool("armed", true);
    Frames(13);
    EXPECT_TRUE(In(a, "Loop"));
    EXPECT_FLOAT_EQ(Nt(a), 23.0f / 16);
    Frames(1);
    EXPECT_TRUE(In(a, "Done"));

    // Once: not armed at 1.0; armed afterwards it never leaves.
    a->SetBool("armed", false);
    a->Play("Once");
    // Frame 17 is at 1.0625, past the exit time. The 32 frames after arming run through 2.0 and
    // 3.0, and neither counts as another chance.
    Frames(17);
    a->SetBool("armed", true);
    Frames(32);
    EXPECT_TRUE(In(a, "Once"));
}

TEST_F(AnimatorTest, AnyStateTransitionsLeaveEveryStateAndMayStayOffThemselves) {
    Animator* a = Make(R"(
parameters:
  - {name: hurt, type: trigger}
  - {name: down, type: bool}
states:
  - {name: Walk, clip: S, loop: true}
  - {name: Run, clip: S, loop: true}
  - {name: Hurt, clip: S}
  - {name: Down, clip: S, loop: true}
anyState:
  - {to: Hurt, conditions: [hurt]}
  - {to: Down, conditions: [down], canTransitionToSelf: false}
clips:
  S: {length: 1}
)");
    // "Hurt" is in the list because this transition may enter its own state. Starting at 0.25
    // makes a restart visible: 1/16 afterwards instead of more than 0.25.
    for (const char* from : {"Walk", "Run", "Hurt"}) {
        SCOPED_TRACE(from);
        a->Play(from, 0, 0.25f);
        Frames(1);
        a->SetTrigger("hurt");
        Frames(1);
        EXPECT_TRUE(In(a, "Hurt"));
        EXPECT_FLOAT_EQ(Nt(a), 1.0f / 16); // entered fresh, even from itself
    }
    a->SetBool("down", true);
    // The first of these frames enters Down, and all eight advance it to 8/16. Were it entered
    // again each frame, the time would stay at 1/16.
    Frames(8);
    EXPECT_TRUE(In(a, "Down"));
    EXPECT_FLOAT_EQ(Nt(a), 0.5f); // not restarted every frame while the bool holds
}

// The clips hold constant values, x = 0 in the sources and x = 100 in the target, so x during a
// fade shows the blend weight directly. The y track exists in Right alone, to test a property that
// the source does not animate.
const char* const kFade = R"(
parameters: [{name: fade, type: trigger}]
states:
  - name: A
    clip: Left
    transitions: [{to: B, conditions: [fade], duration: 0.5}]
  - {name: Long, clip: LongLeft}
  - {name: B, clip: Right}
clips:
  Left:
    length: 1
    tracks: [{path: Panel, property: anchoredPosition.x, keys: [[0, 0]]}]
  LongLeft:
    length: 2
    tracks: [{path: Panel, property: anchoredPosition.x, keys: [[0, 0]]}]
  Right:
    length: 1
    tracks:
      - {path: Panel, property: anchoredPosition.x, keys: [[0, 100]]}
      - {path: Panel, property: anchoredPosition.y, keys: [[0, 40]]}
)";

TEST_F(AnimatorTest, CrossFadesBlendOverANormalisedOrAFixedDuration) {
    // Three ways to start the same fade: CrossFade, CrossFadeInFixedTime, or a transition from the
    // controller.
    enum How { Normalised, Fixed, Transition };
    struct Case {
        const char* from;
        How how;
        float duration;
        // For example, 0.5 of A's one second and 0.25 of Long's two seconds both make 0.5 s, or 8
        // frames, while a fixed 0.25 s makes 4.
        int frames; // length of the fade
    };
    // Normalised durations count in lengths of the source state.
    for (const Case& c : {Case{"A", Normalised, 0.5f, 8}, Case{"Long", Normalised, 0.25f, 8},
                          Case{"A", Fixed, 0.25f, 4}, Case{"A", Transition, 0.5f, 8}}) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.how));
        Animator* a = Make(kFade);
        // The case before ends at x = 100, y = 40. Without this reset y would not start from 0,
        // and the half-way value of 20 would be wrong.
        panel->rect.anchoredPosition = {0, 0};
        a->Play(c.from);
        Frames(1);
        if (c.how == Fixed)
            a->CrossFadeInFixedTime("B", c.duration);
        else if (c.how == Normalised)
            a->CrossFade("B", c.duration);
        else
            a->SetTrigger("fade");
        EXPECT_FALSE(a->IsInTransition(0)); // deferred like Play
        Frames(c.frames / 2);
        EXPECT_TRUE(a->IsInTransition(0));
        EXPECT_TRUE(In(a, c.from)); // the source stays current during the fade
        EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("B"));
        EXPECT_FLOAT_EQ(a->GetAnimatorTransitionInfo(0).normalizedTime, 0.5f);
        EXPECT_FLOAT_EQ(X(), 50);
        // y: only the target animates it; it blends from where it stood.
        EXPECT_FLOAT_EQ(panel->rect.anchoredPosition.y, 20);
        Frames(c.frames / 2);
        EXPECT_FALSE(a->IsInTransition(0));
        EXPECT_TRUE(In(a, "B"));
        EXPECT_FLOAT_EQ(X(), 100);
        // The target's clock starts with the fade and not at its end, so it has already run for
        // the whole length of the fade.
        EXPECT_FLOAT_EQ(Nt(a), static_cast<float>(c.frames) / 16);
        engine.Destroy(a);
        Frames(1);
    }
}

TEST_F(AnimatorTest, CrossFadeToThePlayingStateWithoutOffsetChangesNothing) {
    Animator* a = Make(kFade);
    Frames(4);
    // With no offset given this behaves like Play on the playing state: it is dropped, and the
    // time simply moves on from 4/16 to 5/16.
    a->CrossFade("A", 0.5f);
    Frames(1);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_FLOAT_EQ(Nt(a), 5.0f / 16);
    a->CrossFadeInFixedTime("A", 0.25f); // its offset defaults to 0: fades into a restart
    Frames(1);
    // Source and target are both A here, each with its own playhead: the current one goes on while
    // the next one starts from 0.
    EXPECT_TRUE(a->IsInTransition(0));
    EXPECT_FLOAT_EQ(a->GetNextAnimatorStateInfo(0).normalizedTime, 1.0f / 16);
}

// The two events at 0.5 go to different receivers: Say exists on Probe, and the Ping beside it
// names OtherProbe as its type, so Probe does not get it.
const char* const kEvents = R"(
states:
  - {name: Loop, clip: Beat, loop: true}
  - {name: Other, clip: Quiet}
clips:
  Beat:
    length: 1
    events:
      - {time: 0, method: Ping}
      - {time: 0.25, method: Hit, argument: 7}
      - {time: 0.5, method: Say, argument: half}
      - {time: 0.5, method: Ping, type: OtherProbe}
  Quiet: {length: 1}
)";

TEST_F(AnimatorTest, EventsFireOncePerCrossingAlsoAcrossTheLoopAndInALongFrame) {
    auto* probe = owner->AddComponent<Probe>();
    auto* other = owner->AddComponent<OtherProbe>();
    auto* childProbe = panel->AddComponent<Probe>();
    Animator* a = Make(kEvents);
    Frames(1);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Ping"})); // an event at 0 fires on the first frame
    EXPECT_EQ(other->calls, (std::vector<std::string>{"Ping"})); // every component of the node
    Frames(3);                                                   // reaches 0.25 exactly
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Ping", "Hit(7)"}));
    // Sixteen frames in all end exactly on 1.0, which is time 0 of the second loop, so Ping fires
    // again in this same frame.
    Frames(12); // through 0.5 and the wrap at 1.0
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Ping", "Hit(7)", "Say(half)", "Ping"}));
    // The Pings at 0 and 1.0 reach both components. The third call is the typed one at 0.5.
    EXPECT_EQ(other->calls.size(), 3u); // and the event meant for its type only
    // Goes to 31/16 = 1.9375 and adds the crossings at 1.25 and 1.5, which makes six calls.
    Frames(15);
    EXPECT_EQ(probe->calls.size(), 6u);
    EXPECT_TRUE(childProbe->calls.empty()); // not delivered to children

    // One frame of 2.25 s, from 1.9375 to 4.1875: every crossing, in order.
    probe->calls.clear();
    // Raised above the step below, so that the cap on a frame's time does not shorten it.
    engine.time.maximumDeltaTime = 10;
    // Crosses 2, 2.25, 2.5, 3, 3.25, 3.5 and 4, hence seven calls; the next event, at 4.25, is not
    // reached.
    engine.Step(2.25);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Ping", "Hit(7)", "Say(half)", "Ping", "Hit(7)",
                                                      "Say(half)", "Ping"}));

    // Set directly past an event: it is skipped. Restarting at 0: the event at 0 does not repeat.
    probe->calls.clear();
    // Runs from 0.3 to 0.55: Hit at 0.25 lies behind the start, and only 0.5 is crossed.
    a->Play("Loop", 0, 0.3f);
    Frames(4);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Say(half)"}));
    probe->calls.clear();
    a->Play("Loop", 0, 0);
    Frames(1);
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(AnimatorTest, ALongFrameCarriesOnThroughExitTimeTransitions) {
    auto* probe = owner->AddComponent<Probe>();
    Animator* a = Make(R"(
states:
  - name: Intro
    clip: Half
    transitions: [{to: Loop, exitTime: 1}]
  - {name: Loop, clip: Beat, loop: true}
clips:
  Half: {length: 0.5, events: [{time: 0.5, method: Hit, argument: 1}]}
  Beat: {length: 1, events: [{time: 0.25, method: Hit, argument: 2}, {time: 0.75, method: Hit, argument: 3}]}
)");
    engine.time.maximumDeltaTime = 10;
    engine.Step(1.0); // 0.5 s of Intro, then 0.5 s of Loop
    EXPECT_TRUE(In(a, "Loop"));
    EXPECT_FLOAT_EQ(Nt(a), 0.5f);
    // The event on the very end of Intro still fires before the transition leaves it, and the 0.5
    // s left over passes Loop's event at 0.25 but not the one at 0.75.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit(1)", "Hit(2)"}));
}

TEST_F(AnimatorTest, EventsFireWhenPlayingBackwards) {
    auto* probe = owner->AddComponent<Probe>();
    Animator* a = Make(R"(
states:
  - {name: Forward, clip: C}
  - {name: Back, clip: C, speed: -1}
clips:
  C: {length: 1, events: [{time: 0.5, method: Hit, argument: 5}]}
)");
    // Starts at the end, since a backward state has its whole clip ahead of it there. Seven frames
    // go down to 9/16, and the eighth lands on the event at 0.5.
    a->Play("Back", 0, 1);
    Frames(7);
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_FLOAT_EQ(Nt(a), 9.0f / 16);
    Frames(1);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit(5)"}));
    // Long enough to run past the start of the clip. It does not loop, so the event is not met a
    // second time.
    Frames(16);
    EXPECT_EQ(probe->calls.size(), 1u);
    EXPECT_LT(a->GetCurrentAnimatorStateInfo(0).speed, 0);
}

TEST_F(AnimatorTest, EventsWithoutAReceiverOrWithABadArgumentLogOneLineEach) {
    LogCapture log;
    auto* probe = owner->AddComponent<Probe>();
    Make(R"(
states: [{name: S, clip: C, loop: true}]
clips:
  C:
    length: 0.25
    events: [{time: 0.0625, method: Hit, argument: lots}, {time: 0.125, method: NobodyHasThis}]
)");
    // One second is four rounds of the 0.25 s clip. Both events come up in each round, yet each
    // problem is logged once.
    Frames(16);
    // "lots" cannot become Hit's int, so the method is not called at all, not even with a default
    // value.
    EXPECT_TRUE(probe->calls.empty());
    auto lines = log.Take();
    // Has to be an ASSERT, because the checks below index into the lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"Hit\""), std::string::npos);
    EXPECT_NE(lines[0].find("expected a whole number"), std::string::npos);
    EXPECT_NE(lines[1].find("\"NobodyHasThis\""), std::string::npos);
    EXPECT_NE(lines[1].find("no receiver"), std::string::npos);
    EXPECT_NE(lines[1].find("/Canvas/Owner"), std::string::npos);
}

TEST_F(AnimatorTest, MissingTargetsAreReportedOnceAndSkipped) {
    LogCapture log;
    Animator* a = Make(R"(
states: [{name: S, clip: C, loop: true}]
clips:
  C:
    length: 1
    tracks:
      - {path: Ghost, property: anchoredPosition.x, keys: [[0, 0], [1, 100]]}
      - {path: Panel, property: Probe.value, keys: [[0, 0], [1, 1]]}
      - {path: Panel, property: anchoredPosition.x, keys: [[0, 0], [1, 100]]}
)");
    Frames(8);
    // The third track still works: two tracks without a target do not stop the rest of the clip.
    EXPECT_FLOAT_EQ(X(), 50);
    a->Rebind(); // looks again, says nothing new
    Frames(8);
    auto lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Ghost/anchoredPosition.x but there is no node \"Ghost\""), std::string::npos);
    EXPECT_NE(lines[1].find("Panel/Probe.value but the node has no Probe"), std::string::npos);
}

TEST_F(AnimatorTest, AnEventThatDeactivatesItsNodeResetsTheAnimatorSafely) {
    auto* probe = owner->AddComponent<Probe>();
    Animator* a = Make(R"(
states: [{name: Idle}, {name: Go, clip: C}]
clips:
  C:
    length: 1
    tracks: [{path: Panel, property: anchoredPosition.x, keys: [[0, 0], [1, 100]]}]
    events: [{time: 0.5, method: Leave}, {time: 0.75, method: Ping}]
)");
    // A value outside the clip's range of 0 to 100, so a restored position cannot be mistaken for
    // an animated one.
    panel->rect.anchoredPosition.x = -5;
    a->Play("Go");
    // The eighth frame reaches 0.5 and fires Leave, which deactivates Owner while the animator is
    // still in the middle of its update. The reset has to win over that frame's own x of 50.
    Frames(8);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Leave"}));
    EXPECT_FALSE(owner->ActiveSelf());
    EXPECT_TRUE(In(a, "Idle"));
    EXPECT_FLOAT_EQ(X(), -5); // back to the value it had before animating
    // Enough time to pass the Ping at 0.75 if the clip were still running.
    Frames(8);
    EXPECT_EQ(probe->calls.size(), 1u);
}

// Animators animate while they are in the world, as the tree changes between frames and within
// one: a copy made outside it waits until it is put in, one taken out may go with its new
// parent, and a clip event that replaces the screen takes the animators after it along, unticked.
TEST_F(AnimatorTest, AnimatorsAnimateWhileTheyAreInTheWorld) {
    Make(kMove)->Play("Once");
    // The copy belongs to this pointer and is in no engine tree, so stepping the engine leaves its
    // Panel at 0 while the original moves to 25.
    std::unique_ptr<Node> copy = Engine::CloneDetached(*owner);
    Node* copiedPanel = copy->Find("Panel");
    Frames(4);
    EXPECT_FLOAT_EQ(X(), 25);
    EXPECT_FLOAT_EQ(copiedPanel->rect.anchoredPosition.x, 0); // outside the world
    Node* copied = root->AddChild(std::move(copy));
    Frames(4);
    EXPECT_FLOAT_EQ(X(), 50);
    // Four frames after being put in, it stands where the original stood after its own first four:
    // the time spent outside does not count.
    EXPECT_FLOAT_EQ(copiedPanel->rect.anchoredPosition.x, 25);

    auto outside = std::make_unique<Node>("Outside");
    // Moves the copy out of the world, under a parent held only by the local pointer. Resetting
    // that pointer then destroys the copy with its animator, and "copied" and "copiedPanel" must
    // not be used afterwards.
    copied->SetParent(outside.get());
    Frames(4);
    EXPECT_FLOAT_EQ(X(), 75);
    outside.reset();
    Frames(1);
    // The original has run 13 frames by now: 13/16 of 100 is 81.25.
    EXPECT_FLOAT_EQ(X(), 81.25f);

    // An animator on a root that survives screen changes replaces the screen from its event;
    // the screen's animators after it are gone before their turn.
    engine.SetScreenBuilder(
        [](std::string_view, std::string&) { return std::vector<std::unique_ptr<Node>>{}; });
    Node* keep = engine.CreateRoot("Keep");
    engine.DontDestroyOnLoad(keep);
    auto* probe = keep->AddComponent<Probe>();
    Make(R"(
states: [{name: Go, clip: C}]
clips:
  C: {length: 1, events: [{time: 0.25, method: Wipe}]}
)",
         keep)
        ->Play("Go");
    Node* later = root->CreateChild("Later");
    later->CreateChild("Panel");
    Make(kMove, later)->Play("Loop");
    // Two frames reach 0.125, before the Wipe at 0.25. The next three include the frame that fires
    // it and one more without the old screen.
    Frames(2);
    EXPECT_TRUE(probe->calls.empty());
    Frames(3);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Wipe"}));
    // Canvas is gone, and with it root, owner, panel and "later"; none of these pointers may be
    // used from here on.
    ASSERT_EQ(engine.Roots().size(), 1u);
    EXPECT_EQ(engine.Roots()[0].get(), keep);
    // Runs on to show that stepping still works after animators were removed in the middle of a
    // frame.
    Frames(2);
}

TEST_F(AnimatorTest, ADisabledAnimatorFreezesAndResumes) {
    Animator* a = Make(kMove);
    a->Play("Once");
    Frames(4);
    // Disabling the component keeps the state, the time and the animated values, unlike
    // deactivating the node, which resets them.
    a->SetEnabled(false);
    a->Play("Other"); // held until it runs again
    Frames(10);
    EXPECT_TRUE(In(a, "Once"));
    EXPECT_FLOAT_EQ(Nt(a), 0.25f);
    EXPECT_FLOAT_EQ(X(), 25);
    a->SetEnabled(true);
    // "Other" starts when the animator resumes, so it shows two frames of time and none of the ten
    // spent disabled.
    Frames(2);
    EXPECT_TRUE(In(a, "Other"));
    EXPECT_FLOAT_EQ(Nt(a), 2.0f / 16);
}

TEST_F(AnimatorTest, DeactivatingTheNodeResetsStateParametersAndValues) {
    Animator* a = Make(R"(
parameters:
  - {name: n, type: int, default: 4}
  - {name: t, type: trigger}
states:
  - {name: Idle}
  - {name: Go, clip: C}
clips:
  C:
    length: 1
    tracks:
      - {path: Panel, property: anchoredPosition.x, keys: [[0, 0], [1, 100]]}
      - {path: Panel, property: active, keys: [[0, true], [0.5, false]]}
)");
    panel->rect.anchoredPosition.x = 7;
    a->Play("Go");
    a->SetInteger("n", 9);
    a->SetTrigger("t");
    // At 0.75 x is 75, and the key at 0.5 has switched Panel off, so both tracks have changed
    // something that must be put back.
    Frames(12);
    EXPECT_FLOAT_EQ(X(), 75);
    EXPECT_FALSE(panel->ActiveSelf());

    // The checks below run with no frame in between: the reset is done by the time SetActive
    // returns. It covers the state, the parameters with the pending trigger, and the animated
    // values.
    owner->SetActive(false);
    EXPECT_TRUE(In(a, "Idle"));
    EXPECT_FLOAT_EQ(Nt(a), 0);
    EXPECT_EQ(a->GetInteger("n"), 4);
    EXPECT_FALSE(a->GetBool("t"));
    EXPECT_FLOAT_EQ(X(), 7);
    EXPECT_TRUE(panel->ActiveSelf());
    Frames(3);
    EXPECT_FLOAT_EQ(Nt(a), 0); // inactive: not advancing
    owner->SetActive(true);
    Frames(2);
    EXPECT_TRUE(In(a, "Idle"));
    // Idle has no clip, yet its time still advances, as if it were one second long.
    EXPECT_FLOAT_EQ(Nt(a), 2.0f / 16);
}

TEST_F(AnimatorTest, RealTimeAnimatorsRunAtTimeScaleZero) {
    Animator* scaled = Make(kMove);
    // Has no Panel beneath it, so the track finds no target there and the checks on "real" look at
    // its time alone.
    Node* other = owner->CreateChild("Other");
    Animator* real = Make(kMove, other);
    real->updateMode = AnimatorUpdateMode::UnscaledTime;
    Frames(2);
    engine.SetTimeScale(0);
    Frames(6);
    EXPECT_FLOAT_EQ(Nt(scaled), 2.0f / 16);
    EXPECT_FLOAT_EQ(Nt(real), 8.0f / 16);
    // At time scale 0 a scaled animator still takes requests and triggers, without advancing.
    scaled->Play("Once");
    Frames(1);
    EXPECT_TRUE(In(scaled, "Once"));
    EXPECT_FLOAT_EQ(Nt(scaled), 0);
}

TEST_F(AnimatorTest, ClipsAnimateEveryPropertyKind) {
    auto* probe = panel->AddComponent<Probe>();
    auto* toggled = panel->AddComponent<OtherProbe>();
    Node* badge = panel->CreateChild("Badge");
    // The sprite track names its pictures by paths relative to the content root.
    Assets::SetContentRoot(FixtureRoot());
    Make(R"(
states: [{name: S, clip: C}]
clips:
  C:
    length: 1
    tracks:
      - {path: Panel, property: sizeDelta, keys: [[0, [100, 100]], [1, [300, 200]]]}
      - {path: Panel, property: localScale, keys: [[0, [1, 1, 1]], [1, [2, 3, 1]]]}
      - {path: Panel, property: localEulerAngles.z, keys: [[0, 0], [1, 90]]}
      - {path: Panel/Badge, property: active, keys: [[0, false], [0.5, true]]}
      - {path: Panel, property: OtherProbe.enabled, keys: [[0, true], [0.75, false]]}
      - {path: Panel, property: Probe.value, interpolation: smooth, keys: [[0, 0], [1, 1]]}
      - {path: Panel, property: Probe.count, keys: [[0, 1], [0.5, 5]]}
      - {path: Panel, property: Probe.flag, keys: [[0, false], [0.5, true]]}
      - {path: Panel, property: Probe.offset.y, keys: [[0, 0, constant], [0.5, 10], [1, 20]]}
      - {path: Panel, property: Probe.color, keys: [[0, [1, 0, 0, 1]], [1, [0, 0, 1, 0]]]}
      - {path: Panel, property: Probe.sprite, keys: [[0, pictures/a.svg], [0.5, pictures/b.svg]]}
)");
    // A quarter of the way, the linear tracks give 100 + 0.25 * 200 = 150 for the width, 1 + 0.25
    // * 2 = 1.5 for the y scale and 0.25 * 90 = 22.5 for the angle. The whole number stays at 1,
    // where blending towards the key at 0.5 would give 3.
    Frames(4); // 0.25
    EXPECT_FLOAT_EQ(panel->rect.sizeDelta.x, 150);
    EXPECT_FLOAT_EQ(panel->rect.sizeDelta.y, 125);
    EXPECT_FLOAT_EQ(panel->rect.localScale.y, 1.5f);
    EXPECT_FLOAT_EQ(panel->rect.localEulerAngles.z, 22.5f);
    EXPECT_FALSE(badge->ActiveSelf());
    EXPECT_TRUE(toggled->Enabled());
    EXPECT_FLOAT_EQ(probe->value, 0.15625f); // eased: 3u² - 2u³
    EXPECT_EQ(probe->count, 1);              // whole numbers step
    EXPECT_FALSE(probe->flag);
    EXPECT_FLOAT_EQ(probe->offset.y, 0); // constant segment: holds until the next key
    EXPECT_FLOAT_EQ(probe->color.r, 0.75f);
    EXPECT_FLOAT_EQ(probe->color.a, 0.75f);
    ASSERT_TRUE(probe->sprite);
    EXPECT_EQ(probe->sprite->path, "pictures/a.svg");
    Frames(8); // 0.75
    EXPECT_TRUE(badge->ActiveSelf());
    // The key sits at exactly 0.75, and its value already applies on the frame that lands on it.
    EXPECT_FALSE(toggled->Enabled());
    EXPECT_FLOAT_EQ(probe->value, 0.84375f);
    EXPECT_EQ(probe->count, 5);
    EXPECT_TRUE(probe->flag);
    // The constant mode belongs to the first key only. From 0.5 the next segment is linear, so
    // half-way from 10 to 20 gives 15.
    EXPECT_FLOAT_EQ(probe->offset.y, 15);
    EXPECT_EQ(probe->sprite->path, "pictures/b.svg");
}

TEST_F(AnimatorTest, AnAnimatorWithoutControllerIsHarmless) {
    LogCapture log;
    auto* a = owner->AddComponent<Animator>();
    EXPECT_FALSE(a->HasAnimations());
    a->Play("Anything");
    a->SetTrigger("x");
    Frames(2);
    EXPECT_FLOAT_EQ(Nt(a), 0);
    EXPECT_FALSE(a->GetCurrentAnimatorStateInfo(0).IsName("Anything"));
    // A controller may arrive after frames have already run. Playback then starts from 0 in the
    // default state, and the earlier request for "Anything" leaves no trace.
    a->controller = ParseOrFail(kMove);
    EXPECT_TRUE(a->HasAnimations());
    Frames(4);
    EXPECT_TRUE(In(a, "Loop"));
    EXPECT_FLOAT_EQ(Nt(a), 0.25f);
    EXPECT_EQ(log.Take().size(), 1u); // one line about the missing controller
}

} // namespace
