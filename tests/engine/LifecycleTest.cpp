/*
 * Steps an engine by hand and checks when component hooks run, how nodes are copied and destroyed,
 * how screens replace each other and how nodes are found. The test components write "label.Hook"
 * lines to a journal reached through static functions, and a test takes and empties it between
 * steps, so an expectation covers just what happened since the last take. Most checks compare the
 * whole list, so an extra hook fails them as surely as a missing one. Hooks set off by a direct
 * call are looked for right after it, and those that belong to a frame after the next Step.
 */
#include "tests/engine/TestComponents.h"

#include <gtest/gtest.h>

using namespace kami;

namespace {

constexpr double kFrame = 1.0 / 60.0;

class Lifecycle : public ::testing::Test {
protected:
    // The journal is static and outlives the engine, so lines left by an earlier test would show
    // up in this one's first take.
    void SetUp() override { Journal::Clear(); }
    // Hands over the lines so far and empties the journal. `auto` makes a copy, so the result
    // stays valid after the clear. A second take with nothing in between is empty, which is how
    // tests assert that no hook ran.
    std::vector<std::string> Take() {
        auto lines = Journal::Lines();
        Journal::Clear();
        return lines;
    }
    // gtest builds a new fixture object for each test, so every test starts with an engine that
    // has no nodes, no screen and no time passed.
    Engine engine;
};

// A screen: root "Canvas" with a late component, a child with an early one, an inactive child.
std::vector<std::unique_ptr<Node>> BuildScreen() {
    // The tree is built with no engine behind it. Labels are set after AddComponent and still
    // appear in the Awake lines, so no hook may run until the engine takes the roots.
    auto root = std::make_unique<Node>("Canvas");
    root->AddComponent<Recorder>()->label = "root";
    Node* early = root->CreateChild("Early");
    early->AddComponent<EarlyRecorder>()->label = "early";
    Node* hidden = root->CreateChild("Hidden");
    hidden->SetActive(false);
    hidden->AddComponent<Recorder>()->label = "hidden";
    Node* off = root->CreateChild("Off");
    auto* disabled = off->AddComponent<Recorder>();
    disabled->label = "disabled";
    // The node stays active and just the component is off. That is a different case from "Hidden":
    // this one gets its Awake at load but no OnEnable, while the hidden one gets neither.
    disabled->SetEnabled(false);
    std::vector<std::unique_ptr<Node>> roots;
    roots.push_back(std::move(root));
    return roots;
}

// Awake and OnEnable run as a pair for each component, not as two passes over the screen. The
// early component goes first although its node is a child of the root's.
TEST_F(Lifecycle, ScreenLoadRunsAwakeAndEnableInPriorityOrderBeforeAnyStart) {
    engine.SetScreenBuilder([](std::string_view, std::string&) { return BuildScreen(); });
    ASSERT_TRUE(engine.ShowScreen("S"));
    EXPECT_EQ(Take(), (std::vector<std::string>{"early.Awake", "early.OnEnable", "root.Awake",
                                                "root.OnEnable", "disabled.Awake"}));
    engine.Step(kFrame);
    // Every waiting Start runs before the first Update of the frame, so an Update can rely on the
    // Start of the other components loaded with it.
    EXPECT_EQ(Take(), (std::vector<std::string>{"early.Start", "root.Start", "early.Update", "root.Update"}));
    engine.Step(kFrame);
    EXPECT_EQ(Take(), (std::vector<std::string>{"early.Update", "root.Update"}));

    // The inactive node wakes when first activated; its Start comes before its first Update.
    Node* hidden = engine.Find("/Canvas/Hidden");
    hidden->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hidden.Awake", "hidden.OnEnable"}));
    engine.Step(kFrame);
    // hidden.Start comes even before early.Update, because Starts are done ahead of all Updates.
    // Among the Updates, "hidden" follows "root", its parent.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"hidden.Start", "early.Update", "root.Update", "hidden.Update"}));

    // A component disabled at load starts only when enabled, and only once.
    auto* disabled = engine.Find("/Canvas/Off")->GetComponent<Recorder>();
    // Enabled, disabled and enabled again with no frame between: OnEnable and OnDisable answer
    // each call at once, while Start is still owed once.
    disabled->SetEnabled(true);
    disabled->SetEnabled(false);
    disabled->SetEnabled(true);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"disabled.OnEnable", "disabled.OnDisable", "disabled.OnEnable"}));
    engine.Step(kFrame);
    auto lines = Take();
    // The frame's Updates are in the list as well, so the check counts the Start and looks at the
    // front instead of comparing everything.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "disabled.Start"), 1);
    EXPECT_EQ(lines.front(), "disabled.Start");

    // Deactivating a parent disables its children; Awake never runs twice.
    engine.Find("/Canvas")->SetActive(false);
    // Both switches happen before the take, so the counts below cover the pair: one OnDisable from
    // the first call, one OnEnable from the second.
    engine.Find("/Canvas")->SetActive(true);
    lines = Take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "early.OnDisable"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "early.OnEnable"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "early.Awake"), 0);
}

// The template belongs to no engine, so its own components stay silent, and each line in the
// journal comes from a copy. The copies share the template's labels and can be told apart by
// timing alone.
TEST_F(Lifecycle, InstantiatedCopiesWakeInsideTheCallOnlyWhenActive) {
    Node* canvas = engine.CreateRoot("Canvas");
    auto tmpl = std::make_unique<Node>("Template");
    tmpl->AddComponent<Recorder>()->label = "copy";
    tmpl->CreateChild("Child")->AddComponent<Recorder>()->label = "child";

    Node* active = engine.Instantiate(*tmpl, canvas);
    // The parent's pair of hooks comes before the child's, and no Start is there yet: that waits
    // for the next Step.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"copy.Awake", "copy.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_EQ(active->Parent(), canvas);

    tmpl->SetActive(false);
    // The copy takes over the template's inactive state, so nothing wakes inside the call.
    Node* inactive = engine.Instantiate(*tmpl, canvas);
    EXPECT_FALSE(inactive->ActiveSelf());
    EXPECT_TRUE(Take().empty());
    engine.Step(kFrame);
    // These lines are the first copy's, which has not been through a frame until now. The inactive
    // copy, with the same labels, adds nothing.
    EXPECT_EQ(Take(), (std::vector<std::string>{"copy.Start", "child.Start", "copy.Update", "child.Update"}));
    inactive->SetActive(true);
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"copy.Awake", "copy.OnEnable", "child.Awake", "child.OnEnable"}));
}

// References in the template fall into three kinds: to something inside the copied tree, to
// something outside it, and null. The first kind must point into the copy, the other two stay as
// they are.
TEST_F(Lifecycle, InstantiateCopiesDesignerFieldsAndRemapsInsideReferences) {
    Node* canvas = engine.CreateRoot("Canvas");
    Node* outside = canvas->CreateChild("Outside");
    auto tmpl = std::make_unique<Node>("Panel");
    Node* inner = tmpl->CreateChild("Inner");
    auto* innerRecorder = inner->AddComponent<Recorder>();
    auto* holder = tmpl->AddComponent<Holder>();
    holder->number = 7;
    holder->text = "kept";
    holder->target = inner;
    holder->recorder = innerRecorder;
    holder->targets = {inner, outside, nullptr};
    // Set to a value other than the default, so that the 0 read from the copy shows the field was
    // not carried over.
    holder->runtimeCounter = 99;

    Node* copy = engine.Instantiate(*tmpl, canvas);
    auto* h = copy->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->number, 7);
    EXPECT_EQ(h->text, "kept");
    EXPECT_EQ(h->runtimeCounter, 0);
    Node* copiedInner = copy->Find("Inner");
    ASSERT_NE(copiedInner, nullptr);
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(h->target.Get(), copiedInner);
    // Component references are remapped like node references: the copy's own Recorder, not the
    // template's.
    EXPECT_EQ(h->recorder.Get(), copiedInner->GetComponent<Recorder>());
    ASSERT_EQ(h->targets.size(), 3u);
    EXPECT_EQ(h->targets[0].Get(), copiedInner);
    EXPECT_EQ(h->targets[1].Get(), outside);
    EXPECT_EQ(h->targets[2].Get(), nullptr);
    // The template is untouched.
    EXPECT_EQ(holder->target.Get(), inner);
}

// Destruction has two stages. Destroy runs OnDisable and hides the node from path lookups at once.
// OnDestroy and the end of the object come in the next Step, after which references read as null.
TEST_F(Lifecycle, DestroyedNodeReadsAsNullFromTheEndOfTheFrame) {
    Node* canvas = engine.CreateRoot("Canvas");
    Node* doomed = MakeNode(canvas, "Doomed", "d");
    MakeNode(doomed, "Kid", "k");
    engine.Step(kFrame);
    Take();
    Ref<Node> ref = doomed;
    // A reference to a component of a child, to show that destroying the parent ends the whole
    // subtree and not just the node passed in.
    Ref<Recorder> kidRef = doomed->Find("Kid")->GetComponent<Recorder>();

    engine.Destroy(doomed);
    EXPECT_EQ(ref.Get(), doomed); // still there for the rest of this frame
    EXPECT_TRUE(kidRef);
    EXPECT_EQ(Take(), (std::vector<std::string>{"d.OnDisable", "k.OnDisable"}));
    // The object is still alive here, as the reference above shows, yet its path no longer leads
    // to it.
    EXPECT_EQ(engine.Find("/Canvas/Doomed"), nullptr);

    engine.Step(kFrame);
    EXPECT_EQ(Take(), (std::vector<std::string>{"d.OnDestroy", "k.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(kidRef);
    EXPECT_EQ(canvas->ChildCount(), 0u);
    // Reaching through the dead reference stops a debug build instead of reading freed memory.
    EXPECT_DEBUG_DEATH((void)ref->ChildCount(), "without an object behind it");
}

// The node is made inactive before the component is added, so Awake never ran. Neither OnDisable
// nor OnDestroy may then follow, since there is nothing for them to undo.
TEST_F(Lifecycle, ComponentsNeverActiveGetNoDestroyHook) {
    Node* canvas = engine.CreateRoot("Canvas");
    Node* n = canvas->CreateChild("Sleeping");
    n->SetActive(false);
    n->AddComponent<Recorder>()->label = "s";
    engine.Destroy(n);
    engine.Step(kFrame);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lifecycle, ScreenChangeKeepsSurvivorsAndHappensAtTheEndOfTheFrame) {
    engine.SetScreenBuilder([](std::string_view name, std::string& error) {
        std::vector<std::unique_ptr<Node>> roots;
        // A builder reports failure by filling the error and returning no roots.
        if (name == "Missing") {
            error = "no such screen";
            return roots;
        }
        auto root = std::make_unique<Node>(std::string(name));
        root->AddComponent<Recorder>()->label = std::string(name);
        roots.push_back(std::move(root));
        return roots;
    });
    ASSERT_TRUE(engine.ShowScreen("First"));
    Node* music = engine.CreateRoot("Music");
    music->AddComponent<Recorder>()->label = "music";
    // Without this the change to "Second" would take "Music" away together with "First".
    engine.DontDestroyOnLoad(music);
    engine.Step(kFrame);
    Take();

    engine.LoadScreen("Second");
    // LoadScreen just notes the wish; the old screen stays until the Step below ends.
    EXPECT_NE(engine.Find("/First"), nullptr);
    engine.Step(kFrame);
    auto lines = Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "First.OnDestroy"), lines.end());
    // The new screen wakes as the last act of the frame. Its Start and first Update belong to the
    // next one, so OnEnable closes the list.
    EXPECT_EQ(lines.back(), "Second.OnEnable");
    EXPECT_EQ(engine.Find("/First"), nullptr);
    EXPECT_NE(engine.Find("/Second"), nullptr);
    EXPECT_NE(engine.Find("/Music"), nullptr);
    EXPECT_EQ(engine.CurrentScreen(), "Second");

    Log::SetQuiet(true);
    engine.LoadScreen("Missing");
    engine.Step(kFrame);
    Log::SetQuiet(false);
    EXPECT_NE(engine.Find("/Second"), nullptr) << "a screen that fails to load leaves the current one";
}

// Progress stops at 0.9 and the old screen stays for as long as activation is held back. Once it
// is allowed, a single Step completes the change.
TEST_F(Lifecycle, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    engine.SetScreenBuilder([](std::string_view name, std::string&) {
        std::vector<std::unique_ptr<Node>> roots;
        roots.push_back(std::make_unique<Node>(std::string(name)));
        return roots;
    });
    ASSERT_TRUE(engine.ShowScreen("Start"));
    auto op = engine.LoadScreenAsync("Game");
    // Cleared before the first Step, so the load is already held back when the engine first works
    // on it.
    op->allowSceneActivation = false;
    for (int i = 0; i < 5; ++i) {
        engine.Step(kFrame);
        EXPECT_FLOAT_EQ(op->progress, 0.9f);
        EXPECT_FALSE(op->isDone);
        EXPECT_NE(engine.Find("/Start"), nullptr);
    }
    op->allowSceneActivation = true;
    engine.Step(kFrame);
    EXPECT_TRUE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(engine.Find("/Start"), nullptr);
    EXPECT_NE(engine.Find("/Game"), nullptr);
}

TEST_F(Lifecycle, FindByTagSeesOnlyActiveNodes) {
    Node* canvas = engine.CreateRoot("Canvas");
    Node* a = canvas->CreateChild("A");
    a->tag = "object";
    Node* b = canvas->CreateChild("B");
    b->tag = "object";
    b->SetActive(false);
    std::vector<Node*> found;
    engine.FindAllWithTag("object", found);
    EXPECT_EQ(found, std::vector<Node*>{a});
    EXPECT_EQ(engine.FindWithTag("object"), a);
    a->SetActive(false);
    // Both tagged nodes are inactive now, so the search yields null and does not fall back on one
    // of them.
    EXPECT_EQ(engine.FindWithTag("object"), nullptr);
    EXPECT_EQ(engine.Find("/Canvas/B"), b) << "paths find inactive nodes too";
    EXPECT_EQ(b->Find("../A"), a);
}

TEST_F(Lifecycle, SiblingOrderDecidesUpdateOrderWithinAPriority) {
    Node* canvas = engine.CreateRoot("Canvas");
    MakeNode(canvas, "One", "one");
    Node* two = MakeNode(canvas, "Two", "two");
    engine.Step(kFrame);
    Take();
    // The move shows in the very next frame: Update order follows the present order of siblings,
    // not the order in which the nodes were created.
    two->SetAsFirstSibling();
    engine.Step(kFrame);
    EXPECT_EQ(Take(), (std::vector<std::string>{"two.Update", "one.Update"}));
}

} // namespace

namespace {

// A component enabled late in a frame waits for its Start in the next; a screen change at the
// end of that frame destroys it first. Its Start must simply not happen.
class EnablesLate final : public Recorder {
public:
    // A Ref and not a plain pointer, so that the test in LateUpdate reads null once the other
    // component is destroyed.
    Ref<Recorder> other;
    // Shared by all instances, since the screens build their own triggers and the test has no
    // pointer to them. The test must set it back itself.
    static inline bool armed = false;
    // LateUpdate comes after this frame's Starts, so a component enabled here has its Start queued
    // for the next frame.
    void LateUpdate() override {
        if (armed && other && !other->Enabled()) other->SetEnabled(true);
    }
};

KAMI_REGISTER_TYPES {
    Register<EnablesLate>("EnablesLate").Base<Recorder>();
}

TEST(LifecycleEdges, AComponentQueuedForStartAndDestroyedByAScreenChangeIsForgotten) {
    Journal::Clear();
    Engine engine;
    engine.SetScreenBuilder([](std::string_view name, std::string&) {
        std::vector<std::unique_ptr<Node>> roots;
        auto root = std::make_unique<Node>(std::string(name));
        auto* late = root->CreateChild("Late")->AddComponent<Recorder>();
        late->label = "late";
        late->SetEnabled(false);
        auto* trigger = root->AddComponent<EnablesLate>();
        trigger->label = "trigger";
        trigger->other = late;
        roots.push_back(std::move(root));
        return roots;
    });
    EnablesLate::armed = false;
    ASSERT_TRUE(engine.ShowScreen("One"));
    engine.Step(1.0 / 60);
    EnablesLate::armed = true;
    engine.LoadScreen("Two"); // "late" is enabled in this frame's LateUpdate, then destroyed
    for (int i = 0; i < 3; ++i)
        engine.Step(1.0 / 60);
    // Of the three frames, the first enables screen One's "late" and then destroys it with its
    // screen. The second enables screen Two's "late" in LateUpdate, and the third runs its Start.
    // That makes one "late.Start"; a second would come from the destroyed component.
    const auto& lines = Journal::Lines();
    // The first screen's "late" never started; the second screen's is enabled in its first frame.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "late.Start"), 1);
    EnablesLate::armed = false;
}

} // namespace
