/*
 * Runs coroutines on an engine stepped at a fixed 60 frames a second and checks in which frame
 * each kind of wait resumes, what stops a routine, and how game time, fixed steps and delayed
 * calls advance. Routines note the engine's frame number in their runner's list, so a test reads
 * both how far a routine got and when. Counters raised and lowered by a local object inside a
 * routine show whether its coroutine frame still exists. Waits are counted in frames: 0.1 s is 6
 * steps.
 */
#include "tests/engine/TestComponents.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kami;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Runs a routine body given by the test; records the frame at which each step ran.
class Runner final : public Component {
public:
    // Holds one entry per mark, so several marks in the same frame give the same number several
    // times.
    std::vector<std::int64_t> marks;
    void Mark() { marks.push_back(GetEngine().time.frameCount); }
};

KAMI_REGISTER_TYPES {
    Register<Runner>("Runner");
}

// The order of the fields matters: node and runner are made from the engine, which must be built
// before them and is destroyed after them.
struct Fixture {
    Engine engine;
    Node* node = engine.CreateRoot("Host");
    Runner* runner = node->AddComponent<Runner>();
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.Step(kFrame);
    }
};

// Marks once before the wait and once after it, so one entry means "still waiting" and two mean
// "resumed". The runner is held as a plain pointer and must outlive the routine.
Routine WaitThenMark(Runner* r, int kind, float seconds) {
    r->Mark();
    switch (kind) {
    case 0:
        co_await NextFrame{};
        break;
    case 1:
        co_await WaitForSeconds{seconds};
        break;
    case 2:
        co_await WaitForSecondsRealtime{seconds};
        break;
    case 3:
        co_await WaitForFixedUpdate{};
        break;
    case 4:
        co_await WaitForEndOfFrame{};
        break;
    }
    r->Mark();
}

TEST(Routines, EachAwaitableResumesOnTheExpectedFrame) {
    struct Case {
        const char* name;
        int kind;
        float seconds;
        std::int64_t framesLater; // after the frame in which the routine started
    };
    // At 60 frames a second: a frame's time is the sum of the frame times before it.
    const Case cases[] = {
        {"next frame", 0, 0, 1},     {"0 s", 1, 0.0f, 1},     {"0.1 s", 1, 0.1f, 6},     {"1 s", 1, 1.0f, 60},
        {"0.5 s real", 2, 0.5f, 30}, {"fixed step", 3, 0, 1}, {"end of frame", 4, 0, 0},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that frame numbers and elapsed time do not carry over.
        Fixture f;
        f.Frames(1);
        // Started from inside a frame's Update would be the same; here between frames.
        f.runner->StartRoutine(WaitThenMark(f.runner, c.kind, c.seconds));
        ASSERT_EQ(f.runner->marks.size(), 1u) << c.name << ": runs synchronously up to its first wait";
        // Stops one frame short of the due one: for 0.1 s that is 5 frames, still with one mark,
        // and the sixth brings the second. The end-of-frame wait is due in the very next step, so
        // it has no earlier frame to look at.
        if (c.kind != 4) {
            f.Frames(static_cast<int>(c.framesLater) - 1);
            EXPECT_EQ(f.runner->marks.size(), 1u) << c.name << " resumed too early";
        }
        f.Frames(1);
        ASSERT_EQ(f.runner->marks.size(), 2u) << c.name << " did not resume";
        // The routine starts between frames, so its first mark carries the number of the frame
        // already done. The end of the next frame is therefore one number later, although the
        // table says 0.
        EXPECT_EQ(f.runner->marks[1] - f.runner->marks[0], c.framesLater == 0 ? 1 : c.framesLater) << c.name;
    }
}

TEST(Routines, GameTimeWaitsFreezeAtTimeScaleZeroWhileRealTimeWaitsGoOn) {
    Fixture f;
    f.runner->StartRoutine(WaitThenMark(f.runner, 1, 0.2f));
    auto* other = f.node->AddComponent<Runner>();
    other->StartRoutine(WaitThenMark(other, 2, 0.2f));
    // Set before any frame has run, so the whole minute of frames below passes with game time
    // standing still.
    f.engine.SetTimeScale(0);
    f.Frames(60);
    EXPECT_EQ(f.runner->marks.size(), 1u);
    EXPECT_EQ(other->marks.size(), 2u);
    EXPECT_EQ(f.engine.time.fixedStepCount, 0);
    f.engine.SetTimeScale(1);
    // The 0.2 s wait needs 12 frames at full speed, so 13 leave one to spare. The 60 frozen frames
    // counted nothing towards it.
    f.Frames(13);
    EXPECT_EQ(f.runner->marks.size(), 2u);
}

TEST(Routines, TimeScaleChangeTakesEffectNextFrame) {
    Fixture f;
    f.engine.SetTimeScale(0.5f);
    // Still the old scale: the setter's value is taken up when the next frame begins, so one frame
    // does not mix two scales.
    EXPECT_FLOAT_EQ(f.engine.time.timeScale, 1.0f);
    f.Frames(1);
    EXPECT_FLOAT_EQ(f.engine.time.timeScale, 0.5f);
    // Half of 1/60 s in game time, while the unscaled time keeps the full 1/60 s.
    EXPECT_NEAR(f.engine.time.deltaTime, kFrame / 2, 1e-7);
    EXPECT_NEAR(f.engine.time.unscaledDeltaTime, kFrame, 1e-7);
}

// The flag is taken by reference, both here and in the predicate, so that a later change by the
// test is seen. The caller's variable must live for as long as the routine waits.
Routine WaitForFlag(Runner* r, const bool& flag) {
    co_await WaitUntil([&flag] { return flag; });
    r->Mark();
}

TEST(Routines, PredicateWaitsAreCheckedEveryFrameAfterUpdate) {
    Fixture f;
    bool flag = true; // already true: still resumes on a later frame, never the same one
    f.runner->StartRoutine(WaitForFlag(f.runner, flag));
    EXPECT_TRUE(f.runner->marks.empty());
    f.Frames(1);
    EXPECT_EQ(f.runner->marks.size(), 1u);

    flag = false;
    f.runner->StartRoutine(WaitForFlag(f.runner, flag));
    f.Frames(5);
    EXPECT_EQ(f.runner->marks.size(), 1u);
    flag = true;
    f.Frames(1);
    EXPECT_EQ(f.runner->marks.size(), 2u);
}

// With 0 frames the loop is skipped and the routine ends without suspending once.
Routine Child(Runner* r, int frames) {
    for (int i = 0; i < frames; ++i)
        co_await NextFrame{};
    r->Mark();
}

Routine Parent(Runner* r) {
    co_await Child(r, 3);
    r->Mark();
    co_await Child(r, 0); // finishes at once: no frame passes
    r->Mark();
}

// Started after frame 1, the inner routine waits through frames 2, 3 and 4. In frame 4 come its
// mark, the caller's, the mark of the zero-frame child and the caller's last, so all four entries
// are 4.
TEST(Routines, NestedRoutinesResumeTheirCallerWhenTheyEnd) {
    Fixture f;
    f.Frames(1);
    f.runner->StartRoutine(Parent(f.runner));
    f.Frames(3);
    ASSERT_EQ(f.runner->marks.size(), 4u);
    EXPECT_EQ(f.runner->marks[0], 4);
    EXPECT_EQ(f.runner->marks[1], 4);
    EXPECT_EQ(f.runner->marks[3], 4);
    EXPECT_EQ(f.engine.Routines().Count(), 0u);
}

Routine WaitOther(Runner* r, RoutineHandle other) {
    co_await WaitForRoutine{other};
    r->Mark();
}

TEST(Routines, AwaitingAnotherRoutineWaitsForItsEnd) {
    Fixture f;
    RoutineHandle slow = f.runner->StartRoutine(Child(f.runner, 4));
    auto* other = f.node->AddComponent<Runner>();
    other->StartRoutine(WaitOther(other, slow));
    // The slow routine needs 4 frames, so after 3 the waiting one has nothing. The two frames that
    // follow cover its end and the waiter's turn.
    f.Frames(3);
    EXPECT_TRUE(other->marks.empty());
    f.Frames(2);
    EXPECT_EQ(other->marks.size(), 1u);
}

// Counts living coroutine frames. As a local of a routine it is destroyed with the coroutine
// frame, even when the routine is stopped in the middle of a wait. The counter it points to must
// outlive the routine.
struct Tracker {
    int* live;
    explicit Tracker(int* l) : live(l) { ++*live; }
    ~Tracker() { --*live; }
};

// Has no end of its own, so the counter drops only when something stops or destroys it.
Routine Forever(Runner* r, int* live) {
    Tracker t(live);
    for (;;) {
        co_await NextFrame{};
        r->Mark();
    }
}

Routine NestedForever(Runner* r, int* live) {
    Tracker t(live);
    co_await Forever(r, live);
}

TEST(Routines, StopOnDeactivationButNotOnDisable) {
    Fixture f;
    int live = 0;
    f.runner->StartRoutine(NestedForever(f.runner, &live));
    // One tracker in the outer routine and one in the inner: both bodies have run up to the first
    // wait inside StartRoutine.
    EXPECT_EQ(live, 2);
    f.runner->SetEnabled(false);
    f.Frames(2);
    EXPECT_EQ(f.runner->marks.size(), 2u) << "a disabled component's routines keep running";
    f.node->SetActive(false);
    EXPECT_EQ(live, 0) << "deactivation destroys the routine frames, nested ones included";
    f.node->SetActive(true);
    f.runner->SetEnabled(true);
    f.Frames(2);
    EXPECT_EQ(f.runner->marks.size(), 2u) << "re-activation does not resume them";
    EXPECT_FALSE(f.runner->StartRoutine(Forever(f.runner, &live)).IsNull());
    f.engine.Destroy(f.node);
    // Checked without another Step: Destroy ends the routines at once, though the node itself goes
    // later.
    EXPECT_EQ(live, 0);
}

TEST(Routines, StartingOnAnInactiveNodeFails) {
    Fixture f;
    int live = 0;
    f.node->SetActive(false);
    Log::SetQuiet(true);
    RoutineHandle h = f.runner->StartRoutine(Forever(f.runner, &live));
    Log::SetQuiet(false);
    EXPECT_TRUE(h.IsNull());
    // A refused routine must not linger: a coroutine frame still holding a tracker would leave the
    // count at 1.
    EXPECT_EQ(live, 0);
}

Routine DeactivateSelf(Runner* r, Node* node, int* live) {
    Tracker t(live);
    co_await NextFrame{};
    node->SetActive(false); // stops this very routine: it is destroyed once this step returns
    r->Mark();
    co_await NextFrame{};
    r->Mark();
}

TEST(Routines, ARoutineThatDeactivatesItsOwnNodeEndsSafely) {
    Fixture f;
    int live = 0;
    f.runner->StartRoutine(DeactivateSelf(f.runner, f.node, &live));
    f.Frames(3);
    // The mark right after SetActive still runs, because the step is allowed to reach its next
    // wait. The mark after that wait does not.
    EXPECT_EQ(f.runner->marks.size(), 1u);
    EXPECT_EQ(live, 0);
}

TEST(Routines, StopByHandleAndStaleHandlesAreHarmless) {
    int live = 0; // outlives the fixture: its engine ends the routine still running at the end
    Fixture f;
    RoutineHandle h = f.runner->StartRoutine(Forever(f.runner, &live));
    f.Frames(1);
    f.runner->StopRoutine(h);
    EXPECT_EQ(live, 0);
    // A second stop with the same handle finds nothing to stop and changes nothing.
    f.runner->StopRoutine(h);
    RoutineHandle again = f.runner->StartRoutine(Forever(f.runner, &live));
    f.runner->StopRoutine(h); // old handle, maybe same slot: must not stop the new run
    EXPECT_TRUE(f.engine.Routines().IsRunning(again));
    EXPECT_EQ(live, 1);
}

TEST(Time, FixedStepsFollowGameTime) {
    Fixture f;
    f.Frames(60); // one second
    // 50 steps in one second of game time make 0.02 s a step, independent of the 60 frames drawn.
    EXPECT_EQ(f.engine.time.fixedStepCount, 50);
    EXPECT_NEAR(f.engine.time.time, 1.0, 1e-9);
    // A long frame is capped: at most maximumDeltaTime of game time and a bounded number of steps.
    f.engine.Step(5.0);
    EXPECT_NEAR(f.engine.time.deltaTime, 1.0f / 3.0f, 1e-6);
    EXPECT_LE(f.engine.time.fixedStepCount, 50 + Engine::maxFixedStepsPerFrame);
}

} // namespace

namespace {

// Delays count in game frames here: 0.1 s is 6 frames, so 5 bring no call and the sixth does.
TEST(DelayedCalls, RunAfterTheirDelayEvenWhenTheOwnerIsDeactivatedButNotWhenDestroyed) {
    Fixture f;
    int calls = 0;
    f.engine.Invoke(
        f.runner, [&] { ++calls; }, 0.1f);
    f.node->SetActive(false);
    f.Frames(5);
    EXPECT_EQ(calls, 0);
    f.Frames(1);
    EXPECT_EQ(calls, 1) << "deactivation does not cancel a delayed call";

    f.node->SetActive(true);
    f.engine.Invoke(
        f.runner, [&] { ++calls; }, 0.05f);
    f.engine.Destroy(f.node);
    // The 0.05 s delay would be over after 3 frames; 10 go well past it.
    f.Frames(10);
    EXPECT_EQ(calls, 1) << "the owner's destruction does";

    Node* doomed = f.engine.CreateRoot("Doomed");
    Ref<Node> ref = doomed;
    // A delayed destruction of 0.5 s is due after 30 frames. The node is still there after 29 and
    // gone by 31, and deactivating it in between does not call it off.
    f.engine.Destroy(doomed, 0.5f);
    doomed->SetActive(false);
    f.Frames(29);
    EXPECT_TRUE(ref);
    f.Frames(2);
    EXPECT_FALSE(ref);
}

} // namespace
