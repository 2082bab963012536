/*
 * Checks the loading side of animation: which controller texts are refused and with what message,
 * how loaded files are shared, and what length clips and states get when none is given. Refusals
 * come back as an empty pointer plus an error text, so those tests look at both. The last test
 * goes through the type registry instead, finding the animator's fields and methods by name and
 * calling them as content would.
 */
#include "tests/anim/AnimTestSupport.h"

#include "platform/content/Assets.h"

#include <gtest/gtest.h>

using namespace kami;

namespace {

TEST(AnimationLoader, BrokenControllersAreRejectedWithFileLineAndReason) {
    struct Case {
        const char* yaml;
        const char* where; // "test.yaml:LINE"
        const char* message;
    };
    const Case cases[] = {
        {"states: [\n", "test.yaml:2", "not valid YAML"},
        {"parameters: []\n", "test.yaml", "needs a list of states"},
        {"states:\n  - name: A\n    transitions: [{to: Nope, exitTime: 1}]\n", "test.yaml:3",
         "no state named \"Nope\""},
        {"states:\n  - name: A\n    transitions: [{to: A, conditions: [ghost]}]\n", "test.yaml:3",
         "no parameter named \"ghost\""},
        {"parameters: [{name: n, type: int}]\nstates:\n  - name: A\n    transitions: [{to: A, conditions: "
         "[n]}]\n",
         "test.yaml:4", "needs a comparison"},
        {"parameters: [{name: f, type: float}]\nstates:\n  - name: A\n    transitions: [{to: A, conditions: "
         "[{param: f, "
         "equals: 1}]}]\n",
         "test.yaml:4", "compared with greater or less"},
        {"parameters: [{name: t, type: trigger}]\nstates:\n  - name: A\n    transitions: [{to: A, "
         "conditions: [{param: t, "
         "equals: 1}]}]\n",
         "test.yaml:4", "is a condition by itself"},
        {"states:\n  - name: A\n    transitions: [{to: A}]\n", "test.yaml:3", "needs conditions"},
        {"parameters: [{name: x, type: string}]\nstates: [{name: A}]\n", "test.yaml:1",
         "trigger, bool, int or float"},
        {"states: [{name: A}, {name: A}]\n", "test.yaml:1", "declared twice"},
        {"states: [{name: A, clip: Missing}]\n", "test.yaml:1", "no clip named \"Missing\""},
        {"states: [{name: A, colour: red}]\n", "test.yaml:1", "no setting \"colour\""},
        {"defaultState: B\nstates: [{name: A}]\n", "test.yaml:1", "no state named \"B\""},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks: [{path: X, property: anchoredPos, keys: "
         "[[0, 1]]}]\n",
         "test.yaml:4", "unknown property \"anchoredPos\""},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks: [{property: Nope.value, keys: [[0, 1]]}]\n",
         "test.yaml:4", "unknown component type \"Nope\""},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks: [{property: Probe.nothing, keys: [[0, "
         "1]]}]\n",
         "test.yaml:4", "Probe has no field \"nothing\""},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks: [{property: sizeDelta.z, keys: [[0, "
         "1]]}]\n",
         "test.yaml:4", "has no component \"z\""},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks:\n      - property: anchoredPosition\n      "
         "  keys: [[1, "
         "[0, 0]], [0.5, [1, 1]]]\n",
         "test.yaml:6", "keys must be in time order"},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks:\n      - property: anchoredPosition\n      "
         "  keys: [[0, "
         "sideways]]\n",
         "test.yaml:6", "expected a 2D vector"},
        {"states: [{name: A, clip: C}]\nclips:\n  C:\n    tracks: [{property: active, interpolation: bouncy, "
         "keys: [[0, "
         "true]]}]\n",
         "test.yaml:4", "constant, linear or smooth"},
        {"states: [{name: A, clip: C}]\nclips:\n  C: {length: 0, tracks: []}\n", "test.yaml:3",
         "more than 0"},
        {"states: [{name: A, clip: C}]\nclips:\n  C: {length: 0.5, events: [{time: 0.75, method: Ping}]}\n",
         "test.yaml:3", "up to 0.75"},
        {"states: [{name: A, clip: C}]\nclips:\n  C: {events: [{time: 0.5, method: Ping, type: Ghost}]}\n",
         "test.yaml:3", "unknown component type \"Ghost\""},
        {"states: [{name: A, clip: clips/nowhere.yaml}]\n", "test.yaml:1", "clips/nowhere.yaml"},
    };
    // The last case names a clip file, which is looked up under this root.
    Assets::SetContentRoot(FixtureRoot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaml);
        std::string error;
        auto controller = AnimationLoader::ParseController(c.yaml, "test.yaml", error);
        EXPECT_FALSE(controller);
        EXPECT_NE(error.find(std::string(c.where) + ":"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// A clip named by path in a controller is loaded as an asset of its own, so controllers naming the
// same file share one object.
TEST(AnimationLoader, ControllersAndClipFilesAreSharedAssets) {
    Assets::SetContentRoot(FixtureRoot());
    std::string error;
    auto curtain = Assets::Load<AnimatorController>("controllers/curtain.yaml", error);
    ASSERT_TRUE(curtain) << error;
    // The default state is kept as an index into the list of states, not as a name.
    EXPECT_EQ(curtain->states[curtain->defaultState].name, "Still");
    const AnimatorState& close = curtain->states[curtain->FindState("Close")];
    ASSERT_TRUE(close.clip);
    EXPECT_EQ(close.clip->path, "clips/curtain_close.yaml");
    EXPECT_FLOAT_EQ(close.clip->length, 1);
    // The clip is shared with anything else that names the same file.
    auto again = Assets::Load<AnimationClip>("clips/curtain_close.yaml", error);
    // Compares addresses, not contents: a second load must return the same object.
    EXPECT_EQ(again.get(), close.clip.get());
    // One property entry for the curtain's position, used by every state's track.
    ASSERT_EQ(curtain->properties.size(), 1u);
    // Entries are kept per node path and property, so several states moving the curtain refer to
    // this single one.
    EXPECT_EQ(curtain->properties[0].Describe(), "Curtain/anchoredPosition");

    // A missing file gives an empty pointer, and the error names the path that was asked for.
    EXPECT_FALSE(Assets::Load<AnimatorController>("controllers/none.yaml", error));
    EXPECT_NE(error.find("controllers/none.yaml"), std::string::npos);
}

TEST(AnimationLoader, PoseClipsLastOneFrameAndStatesWithoutClipsOneSecond) {
    auto c = ParseOrFail(R"(
states:
  - {name: Pose, clip: P}
  - {name: Empty}
clips:
  P: {tracks: [{property: localScale.x, keys: [[0, 2]]}]}
)");
    ASSERT_TRUE(c);
    // The clip gives no length and its only key is at 0, so it lasts one frame at 60 per second.
    EXPECT_FLOAT_EQ(c->states[0].ClipLength(), 1.0f / 60);
    // A state without a clip still needs a length for normalised time to count in.
    EXPECT_FLOAT_EQ(c->states[1].ClipLength(), 1.0f);
    EXPECT_TRUE(c->HasAnimations());
    // States alone do not count as animations; the controller above has one because Pose has a
    // clip.
    EXPECT_FALSE(ParseOrFail("states: [{name: Empty}]\n")->HasAnimations());
}

// Content refers to the animator's fields and methods by name, so renaming one of those looked up
// here would break it.
TEST(AnimatorType, IsRegisteredForContentAndCallableByName) {
    const TypeInfo* type = TypeRegistry::Find("Animator");
    ASSERT_NE(type, nullptr);
    const FieldInfo* controller = type->FindField("controller");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->type->assetKind, "controller");
    const FieldInfo* mode = type->FindField("updateMode");
    ASSERT_NE(mode, nullptr);
    // The position in the enum matters too: UnscaledTime has to stay at index 1.
    EXPECT_STREQ(mode->type->EnumName(1), "UnscaledTime");

    // A button or a clip event may set a trigger or play a state by name.
    Engine engine;
    InstallAnimation(engine);
    Node* n = engine.CreateRoot("Figure");
    auto* a = n->AddComponent<Animator>();
    a->controller = ParseOrFail(R"(
parameters: [{name: go, type: trigger}]
states:
  - {name: Idle, transitions: [{to: Run, conditions: [go]}]}
  - {name: Run}
  - {name: Jump}
)");
    // The argument travels as a generic string value. As with a direct call, nothing changes until
    // the step that follows.
    ASSERT_TRUE(InvokeMethod(*a, *type->FindMethod("SetTrigger"), Value::String("go")));
    engine.Step(1.0 / 60);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
    // Only the state name is passed, though direct calls may add a layer and a start time.
    ASSERT_TRUE(InvokeMethod(*a, *type->FindMethod("Play"), Value::String("Jump")));
    engine.Step(1.0 / 60);
    // A state also answers to its name with the layer in front; the check on Run above used the
    // short form.
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Jump"));
}

} // namespace
