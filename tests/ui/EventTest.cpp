/*
 * Feeds simulated pointer input to a real engine on a 200×200 screen and checks what the UI makes
 * of it: clicks, drags, button tints, raycast winners and click listeners. The fixture registers
 * two systems with the engine, one that calls Input::BeginFrame and the event system under test.
 * Its pointer helpers feed one event and then step one frame, so an expectation placed after a
 * helper sees the result of that event. Tests that need several events in one frame feed Input
 * directly and step afterwards. Input is static state shared by the whole process, so the fixture
 * resets it before and after each test.
 */
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kami;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// What a drag handler saw, one entry per event.
class DragRecorder final : public Component,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler {
public:
    std::vector<std::string> events;
    // Begin, drag and end all add a position, but only a drag adds a delta, so the two lists
    // differ in length: five positions go with three deltas in the threshold test.
    std::vector<Vector2> positions, deltas;
    void OnBeginDrag(PointerEventData& d) override {
        events.push_back("begin");
        positions.push_back(d.position);
    }
    void OnDrag(PointerEventData& d) override {
        events.push_back("drag");
        positions.push_back(d.position);
        deltas.push_back(d.delta);
    }
    void OnEndDrag(PointerEventData& d) override {
        events.push_back("end");
        positions.push_back(d.position);
    }
};

class DownCounter final : public Component, public IPointerDownHandler {
public:
    int downs = 0;
    void OnPointerDown(PointerEventData&) override { ++downs; }
};

// A component whose method content can bind to a button.
class HitCounter final : public Component {
public:
    int hits = 0;
    // Adds its argument instead of counting calls, so a total of 3 after one click shows that the
    // bound argument arrived, not merely that the method ran.
    void Hit(int n) { hits += n; }
};

// Calls bound in content find their type and method by string, so the name given here has to match
// the one the tests put into onClick.calls.
KAMI_REGISTER_TYPES {
    Register<HitCounter>("UiTestHitCounter").KAMI_METHOD(Hit);
}

// Runs Input::BeginFrame as part of the engine's own frame, so input fed before a Step is what
// that Step works with.
class InputLatch final : public EngineSystem {
public:
    void BeginFrame() override { Input::BeginFrame(); }
};

class Events : public ::testing::Test {
protected:
    // Input is cleared before the systems are registered; otherwise a pointer left down or a hover
    // position from an earlier test could leak into this one.
    Events() : events(engine) {
        Input::Reset();
        engine.screenSize = {200, 200};
        engine.AddSystem(&latch);
        engine.AddSystem(&events);
        root = engine.CreateRoot("Root");
    }
    // The engine holds plain pointers to both systems, and as later members they are destroyed
    // before it. They have to be taken out here, while they still exist.
    ~Events() override {
        engine.RemoveSystem(&events);
        engine.RemoveSystem(&latch);
        Input::Reset();
    }

    // A graphic of `size` whose centre is at screen point `centre`.
    Node* Box(Node* parent, const std::string& name, Vector2 centre, Vector2 size) {
        Node* n = parent->CreateChild(name);
        n->rect.anchorMin = n->rect.anchorMax = {0, 0};
        // Below any parent other than root, the box is anchored to the parent's middle and
        // `centre` is ignored, which is why callers may pass {} for it.
        if (parent != root) n->rect.anchorMin = n->rect.anchorMax = {0.5f, 0.5f};
        n->rect.anchoredPosition = parent == root ? centre : Vector2{0, 0};
        n->rect.sizeDelta = size;
        n->AddComponent<Image>();
        return n;
    }
    // The listener keeps a reference to `clicks`, so the counter must outlive any click on the
    // button. With a zero fade the tint reaches its target in one frame, which lets tests compare
    // colours exactly.
    Button* MakeButton(const std::string& name, Vector2 centre, int& clicks) {
        Node* n = Box(root, name, centre, {60, 60});
        auto* b = n->AddComponent<Button>();
        b->colors.fadeDuration = 0;
        b->onClick.AddListener([&clicks] { ++clicks; });
        return b;
    }
    void Step() { engine.Step(kFrame); }
    // Feeding comes before stepping; the other way round, the event would wait for the next frame
    // and the caller's checks would run too early.
    void Down(Vector2 p) {
        Input::FeedPointerDown(p);
        Step();
    }
    void Move(Vector2 p) {
        Input::FeedPointerMove(p);
        Step();
    }
    void Up(Vector2 p) {
        Input::FeedPointerUp(p);
        Step();
    }
    // Press and release land in two separate frames.
    void Tap(Vector2 p) {
        Down(p);
        Up(p);
    }

    Engine engine;
    InputLatch latch;
    EventSystem events;
    Node* root = nullptr;
};

TEST_F(Events, ClickNeedsDownAndUpOnTheSameInteractableButton) {
    int a = 0, b = 0;
    MakeButton("A", {50, 100}, a);
    MakeButton("B", {150, 100}, b);
    Tap({50, 100});
    EXPECT_EQ(a, 1);

    // A spans x 20..80 and B spans 120..180, so this press and release each hit a button, only not
    // the same one.
    Down({50, 100});
    Move({150, 100});
    Up({150, 100});
    EXPECT_EQ(a, 1) << "released on another button";
    EXPECT_EQ(b, 0) << "pressed elsewhere";

    Down({50, 100});
    Move({150, 100});
    Move({55, 105});
    Up({55, 105});
    EXPECT_EQ(a, 2) << "back on the pressed button before the release";

    Down({100, 190});
    Up({50, 100});
    EXPECT_EQ(a, 2) << "pressed on nothing";

    // A press and release that arrive before the same frame still make one click.
    Input::FeedPointerDown({150, 100});
    Input::FeedPointerUp({150, 100});
    Step();
    // A second frame runs before the check, so the test holds whether the release is handled
    // together with the press or one frame after it.
    Step();
    EXPECT_EQ(b, 1);
}

TEST_F(Events, ClickOnAButtonsLabelReachesTheButton) {
    int clicks = 0;
    Button* button = MakeButton("Btn", {100, 100}, clicks);
    Node* label = button->GetNode()->CreateChild("Label");
    label->rect.sizeDelta = {40, 20};
    // The label is a graphic with no pointer handler of its own, so a tap that lands on it has to
    // find the Button on the parent node.
    label->AddComponent<Text>()->text = "Start";
    Tap({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Events, DisabledButtonGetsNoClickButStillCoversWhatIsBelow) {
    int below = 0, top = 0;
    MakeButton("Below", {100, 100}, below);
    Button* b = MakeButton("Top", {100, 100}, top);
    b->interactable = false;
    Tap({100, 100});
    // Press goes around the pointer altogether; a button that is not interactable has to refuse
    // this route as well, or `top` would be 1.
    b->Press();
    EXPECT_EQ(top, 0);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(b->GetComponent<Image>()->tint, b->colors.disabledColor);

    // A hidden button neither clicks nor covers.
    b->GetNode()->SetActive(false);
    Tap({100, 100});
    EXPECT_EQ(top, 0);
    EXPECT_EQ(below, 1);

    // Disabling the component alone stops the clicks too.
    b->GetNode()->SetActive(true);
    b->interactable = true;
    // Here the node stays active and interactable is true again, so the disabled component is the
    // only thing left that can hold the click back.
    b->SetEnabled(false);
    Tap({100, 100});
    EXPECT_EQ(top, 0);
}

TEST_F(Events, TintFollowsHoverPressAndRelease) {
    int clicks = 0;
    Button* b = MakeButton("Btn", {100, 100}, clicks);
    Image* img = b->GetComponent<Image>();
    b->colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    Move({10, 10});
    EXPECT_EQ(img->tint, b->colors.normalColor);
    Move({100, 100});
    EXPECT_EQ(img->tint, b->colors.highlightedColor);
    Down({100, 100});
    EXPECT_EQ(img->tint, b->colors.pressedColor);
    Move({10, 10});
    EXPECT_EQ(img->tint, b->colors.normalColor) << "pressed but the pointer left";
    Up({10, 10});
    // The button works through `tint` and leaves `color` alone, so a colour chosen for the image
    // survives all state changes.
    EXPECT_EQ(img->color, (Color{1, 1, 1, 1})) << "the designer colour is untouched";

    // One frame is about 0.017 s, roughly a sixth of this fade, so the tint is still on its way
    // after the Move. Ten more frames bring the total to about 0.18 s, well past the end.
    b->colors.fadeDuration = 0.1f;
    Move({100, 100});
    Color halfway = img->tint;
    EXPECT_NE(halfway, b->colors.highlightedColor) << "fades over its duration";
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_EQ(img->tint, b->colors.highlightedColor);
}

// A mouse resting over a button shows its hover; a finger lifted there (or a key's tap, which
// lands at its centre) leaves no hover behind, until a mouse moves again.
TEST_F(Events, HoverShowsUnderAMouseOnly) {
    int clicks = 0;
    Button* b = MakeButton("Btn", {100, 100}, clicks);
    b->colors.fadeDuration = 0;
    Image* img = b->GetComponent<Image>();
    Move({100, 100});
    EXPECT_EQ(img->tint, b->colors.highlightedColor) << "a mouse over it";
    // Guards the rest of the test: with equal highlighted and normal colours, the checks below
    // could not tell a hover from none.
    EXPECT_NE(b->colors.highlightedColor, b->colors.normalColor) << "the hover can be seen";
    Input::FeedPointerIsTouch(true);
    Down({100, 100});
    EXPECT_EQ(img->tint, b->colors.pressedColor);
    Up({100, 100});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(img->tint, b->colors.normalColor) << "a finger lifted: nothing hovers";
    Input::FeedPointerIsTouch(false);
    Move({102, 101});
    EXPECT_EQ(img->tint, b->colors.highlightedColor) << "the mouse moved again";
    Input::FeedKeyTap({100, 100});
    // The key's tap needs two frames, one for its press and one for its release.
    Step();
    Step();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(img->tint, b->colors.normalColor) << "a key's tap is no mouse";
}

TEST_F(Events, DragStartsPastTheThresholdAndReportsEveryMove) {
    Node* item = Box(root, "Item", {100, 100}, {40, 40});
    auto* rec = item->AddComponent<DragRecorder>();
    Down({100, 100});
    Move({104, 100});
    Move({108, 100});
    EXPECT_TRUE(rec->events.empty()) << "8 px from the press is below the threshold";
    // At 11 px the drag begins, and the same frame also reports its first drag event. That event's
    // delta is {3, 0}, measured from the last pointer position at 108 and not from the press at
    // 100.
    Move({111, 100});
    EXPECT_EQ(rec->events, (std::vector<std::string>{"begin", "drag"}));
    Move({140, 150}); // off the item: the drag stays with it
    Step();           // no movement, no drag
    Step();
    Input::FeedPointerMove({150, 150});
    Input::FeedPointerMove({160, 150});
    Step(); // two moves in one frame: one drag
    Up({160, 150});
    EXPECT_EQ(rec->events, (std::vector<std::string>{"begin", "drag", "drag", "drag", "end"}));
    EXPECT_EQ(rec->positions,
              (std::vector<Vector2>{{111, 100}, {111, 100}, {140, 150}, {160, 150}, {160, 150}}));
    // The last delta is the sum of the two merged moves, 140 to 150 and 150 to 160, so no movement
    // is lost when a frame holds several.
    EXPECT_EQ(rec->deltas, (std::vector<Vector2>{{3, 0}, {29, 50}, {20, 0}}));

    // A press with little movement never drags.
    rec->events.clear();
    // The diagonal to {103, 103} is about 4.2 px long, under the threshold.
    Down({100, 100});
    Move({103, 103});
    Up({103, 103});
    EXPECT_TRUE(rec->events.empty());
}

TEST_F(Events, DraggingAChildOfAButtonCancelsTheButtonsClick) {
    int clicks = 0;
    Button* b = MakeButton("Card", {100, 100}, clicks);
    Node* handle = Box(b->GetNode(), "Handle", {}, {40, 40});
    auto* rec = handle->AddComponent<DragRecorder>();
    Down({100, 100});
    // 15 px is enough to begin a drag on the handle. The release then happens over the button
    // again, so only the drag can explain the missing click.
    Move({115, 100});
    Move({100, 100});
    Up({100, 100});
    EXPECT_EQ(rec->events.front(), "begin");
    EXPECT_EQ(clicks, 0);
    // A still tap on the handle does reach the button: having drag handlers on a child does not by
    // itself take the click away.
    Tap({100, 100});
    EXPECT_EQ(clicks, 1);
}

TEST_F(Events, TopmostRaycastTargetWins) {
    struct Case {
        const char* name;
        std::function<void(Node* first, Node* second)> arrange;
        const char* winner;
    };
    const std::vector<Case> cases = {
        {"the later sibling", [](Node*, Node*) {}, "Second"},
        {"sent to the back", [](Node*, Node* second) { second->SetAsFirstSibling(); }, "First"},
        {"not a raycast target",
         [](Node*, Node* second) { second->GetComponent<Image>()->raycastTarget = false; }, "First"},
        {"inactive", [](Node*, Node* second) { second->SetActive(false); }, "First"},
        {"image disabled", [](Node*, Node* second) { second->GetComponent<Image>()->SetEnabled(false); },
         "First"},
        {"a child over its parent",
         [](Node* first, Node* second) {
             // Second would otherwise lie over the child and win, so it is taken out of the
             // contest.
             second->SetActive(false);
             Node* child = first->CreateChild("Child");
             child->rect.sizeDelta = {10, 10};
             child->AddComponent<Image>();
             child->AddComponent<DownCounter>();
         },
         "Child"},
        {"a deep child of an earlier sibling loses to a later sibling",
         [](Node* first, Node*) {
             Node* child = first->CreateChild("Child");
             child->rect.sizeDelta = {10, 10};
             child->AddComponent<Image>();
         },
         "Second"},
        {"rotated away from the point",
         [](Node*, Node* second) {
             // Turned by 90 degrees, the 80×10 bar covers x 95..105 and y 60..140, so the probe at
             // {125, 100} misses it and hits First. Unrotated it would cover x 60..140 and win, so
             // the case fails if the raycast ignores rotation.
             second->rect.sizeDelta = {80, 10};
             second->rect.localEulerAngles = {0, 0, 90};
         },
         "First"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root must be empty before the next pair is built, or leftovers would compete for the
        // hit. A frame is stepped after each Destroy before the count is read again.
        while (root->ChildCount())
            engine.Destroy(root->Child(0)), Step();
        Node* first = Box(root, "First", {100, 100}, {80, 80});
        Node* second = Box(root, "Second", {100, 100}, {80, 80});
        first->AddComponent<DownCounter>();
        second->AddComponent<DownCounter>();
        c.arrange(first, second);
        // The point: the centre, or beside it for the rotated case.
        Vector2 p = std::string(c.name).starts_with("rotated") ? Vector2{125, 100} : Vector2{100, 100};
        Graphic* hit = events.Raycast(p);
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->GetNode()->name, c.winner);
        Down(p);
        Up(p);
        Node* winner = hit->GetNode();
        // A winner without a counter passes by default, since there is nothing to count on it.
        EXPECT_EQ(winner->GetComponent<DownCounter>() ? winner->GetComponent<DownCounter>()->downs : 1, 1);
        // For the child case this also shows that the event stops at the child: First is its
        // parent and has a handler too, yet it must count nothing.
        for (Node* n : {first, second})
            if (n != winner && n->GetComponent<DownCounter>())
                EXPECT_EQ(n->GetComponent<DownCounter>()->downs, 0);
    }
}

TEST_F(Events, HandlersBoundInContentAndInCode) {
    int clicks = 0;
    Button* b = MakeButton("Btn", {100, 100}, clicks);
    Node* target = root->CreateChild("Target");
    auto* counter = target->AddComponent<HitCounter>();
    Node* door = root->CreateChild("Door");
    Value three = Value::Int(3);
    b->onClick.calls.push_back({target, "UiTestHitCounter", "Hit", three});
    b->onClick.calls.push_back({door, "Node", "SetActive", Value::Bool(false)});
    b->onClick.calls.push_back({target, "UiTestHitCounter", "NoSuchMethod", {}}); // logged, skipped
    int keyed = 0;
    b->onClick.AddListener(this, "Keyed", [&] { ++keyed; });
    // A handler that takes itself off while the click runs.
    ButtonClickedEvent::ListenerId once = 0;
    int onceCalls = 0;
    // The id is known only after AddListener returns, so the lambda has to capture `once` by
    // reference; a copy would hold 0 and remove nothing.
    once = b->onClick.AddListener([&] {
        ++onceCalls;
        b->onClick.RemoveListener(once);
    });

    Tap({100, 100});
    EXPECT_EQ(counter->hits, 3);
    EXPECT_FALSE(door->ActiveSelf());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(onceCalls, 1);

    // Removal goes by the same owner and key pair that was given when the listener was added.
    b->onClick.RemoveListener(this, "Keyed");
    Tap({100, 100});
    EXPECT_EQ(keyed, 1);
    EXPECT_EQ(onceCalls, 1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(counter->hits, 6);

    // A copy carries the content's calls, not the listeners added in code.
    Node* copy = engine.Instantiate(*b->GetNode(), root);
    // All three bound calls are copied, including the one whose method does not exist.
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.calls.size(), 3u);
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.ListenerCount(), 0u);
    // The copy sits on the same spot as a later sibling and would take the next tap, so it has to
    // be gone first.
    engine.Destroy(copy);
    Step();

    b->onClick.RemoveAllListeners();
    Tap({100, 100});
    EXPECT_EQ(clicks, 2);
    // Three taps at 3 each make 9, while `clicks` stayed at 2 because its listener was removed
    // before the last tap.
    EXPECT_EQ(counter->hits, 9) << "calls bound in content stay";
}

} // namespace
