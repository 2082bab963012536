/*
 * Drives the UI by keys, controller buttons and pointer events, and checks where the focus goes,
 * what Submit does and when the focus ring is drawn. The fixture places buttons on a 200×200
 * screen, where y grows upwards, and counts their clicks by name. The Key helper feeds a press and
 * a release through InputMap and runs enough frames for a resulting tap to finish, so checks after
 * it see a settled state. The first key of a test only shows the focus without moving or pressing,
 * which is why many tests send one key more than the move seems to need.
 */
#include "platform/input/Input.h"
#include "platform/input/InputMap.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kami;

namespace {

class InputLatch final : public EngineSystem {
public:
    void BeginFrame() override { Input::BeginFrame(); }
};

// Counts what a tap sends to the node (a sound on the button would be such a handler).
class TapProbe final : public Component,
                       public IPointerDownHandler,
                       public IPointerUpHandler,
                       public IPointerClickHandler {
public:
    std::vector<std::string> events;
    void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
    void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
    void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
};

// Buttons on a 200×200 screen drawn off-screen; keys go through the input map.
class Focus : public ::testing::Test {
protected:
    Focus() : screen(200, 200), events(screen.engine) {
        Input::Reset();
        screen.engine.AddSystem(&latch);
        screen.engine.AddSystem(&events);
    }
    // The systems are members declared after `screen`, so they are destroyed before the engine
    // inside it and must be unregistered while both sides still exist.
    ~Focus() override {
        screen.engine.RemoveSystem(&events);
        screen.engine.RemoveSystem(&latch);
    }

    Button* Make(const std::string& name, Vector2 centre, Vector2 size = {30, 30}) {
        Node* n = screen.AddImage(screen.root, name, {0.3f, 0.3f, 0.3f, 1});
        n->rect.anchorMin = n->rect.anchorMax = {0, 0};
        n->rect.anchoredPosition = centre;
        n->rect.sizeDelta = size;
        auto* b = n->AddComponent<Button>();
        b->colors.fadeDuration = 0;
        // An entry in `clicks` appears only once a button is clicked, so clicks.empty() means that
        // nothing was pressed. Reading clicks["Ok"] in a check adds an entry too, so tests that
        // want the map empty have to ask before that.
        b->onClick.AddListener([this, name] { ++clicks[name]; });
        return b;
    }
    void Step() { screen.engine.Step(1.0 / 60.0); }
    void Key(const std::string& name, InputMap::Modifiers mods = {}) {
        InputMap::FeedKey(name, true, false, mods);
        Step();
        InputMap::FeedKey(name, false, false, mods);
        Step();
        Step(); // a Submit's tap is released in the frame after its press
    }
    // Gives an empty string when nothing has the focus, so tests can compare names without a null
    // check.
    std::string FocusedName() const {
        Node* f = events.Focused();
        return f ? f->name : "";
    }

    // Declared first, so it is constructed before the screen and the systems and outlives them.
    Input::Owner input;
    Screen screen;
    InputLatch latch;
    EventSystem events;
    std::map<std::string, int> clicks;
};

TEST_F(Focus, ArrowsGoToTheNearestButtonThatWayAndTabCyclesInReadingOrder) {
    //   A(40,160)          B(160,160)
    //            E(100,150)
    //   C(40,40)           D(170,60)
    Make("A", {40, 160});
    Make("B", {160, 160});
    Make("C", {40, 40});
    Make("D", {170, 60});
    Make("E", {100, 150});
    Step();
    Key("Right");
    EXPECT_EQ(FocusedName(), "A") << "the first key shows the focus on the first button, without moving it";
    struct Case {
        const char* key;
        const char* to;
    };
    // Each row starts where the one before it ended, so the order matters. Distance alone does not
    // decide: Down from B passes over E, which is 10 lower but 60 to the side, and takes D, which
    // is 100 lower and only 10 to the side.
    const Case walk[] = {
        {"Right", "E"},                 // nearer than B, and only a little to the side
        {"Right", "B"}, {"Right", "B"}, // nothing further right: it stays
        {"Down", "D"},  {"Left", "C"},  {"Up", "A"}, {"Down", "C"}, {"Up", "A"},
    };
    for (const Case& c : walk) {
        Key(c.key);
        EXPECT_EQ(FocusedName(), c.to) << "after " << c.key;
    }
    // Reading order runs from the top down, then left to right: A and B at y 160, E at 150, D at
    // 60, C at 40, then round to A again. The walk ended on A, so the first Tab gives B.
    const char* tabOrder[] = {"B", "E", "D", "C", "A", "B"};
    for (const char* want : tabOrder) {
        Key("Tab");
        EXPECT_EQ(FocusedName(), want) << "Tab";
    }
    Key("Tab", {.shift = true});
    EXPECT_EQ(FocusedName(), "A") << "Shift+Tab goes back";
    EXPECT_TRUE(clicks.empty()) << "moving presses nothing";
}

// A button that takes the focus away with it (a page turned by its own press) leaves the ring to
// come back, at the next key, on the button nearest to where it was, not at the top of the screen.
TEST_F(Focus, AFocusWhoseButtonWentAwayComesBackNearWhereItWas) {
    Make("Top", {30, 180});
    Button* page = Make("Page", {160, 30});
    Button* other = Make("Other", {30, 30});
    other->GetNode()->SetActive(false);
    Button* near = Make("Near", {150, 60});
    near->GetNode()->SetActive(false);
    // Runs in addition to the counting listener from Make, so the press that hides the page is
    // still counted.
    page->onClick.AddListener([&] {
        page->GetNode()->SetActive(false);
        other->GetNode()->SetActive(true);
        near->GetNode()->SetActive(true);
    });
    Step();
    // The first Down shows the focus on Top, the first in reading order; the second moves it to
    // Page, the only other button visible so far.
    Key("Down");
    Key("Down");
    ASSERT_EQ(FocusedName(), "Page");
    Key("Return");
    EXPECT_EQ(clicks["Page"], 1);
    EXPECT_EQ(FocusedName(), "") << "its button went away";
    Key("Up");
    // Page was at {160, 30}. Near is about 32 pixels from there, Other 130 and Top almost 200, so
    // a fallback to the first button in reading order would show up as Top.
    EXPECT_EQ(FocusedName(), "Near") << "the first key shows it where the eyes were, without moving it";
    Key("Left");
    EXPECT_EQ(FocusedName(), "Other");
}

TEST_F(Focus, HiddenDisabledAndCoveredButtonsAreNotInTheNavigationSet) {
    Make("Shown", {40, 100});
    Make("Hidden", {100, 100})->GetNode()->SetActive(false);
    Make("Disabled", {160, 100})->interactable = false;
    Make("Covered", {100, 40});
    Make("Off", {160, 40})->SetEnabled(false);
    // Added last, the cover lies over the button: it spans 75..125 × 15..65 and the button 85..115
    // × 25..55. It has no handler, so it hides the button without joining the navigation set
    // itself.
    Node* cover = screen.AddImage(screen.root, "Cover", {0, 0, 0, 1});
    cover->rect.anchorMin = cover->rect.anchorMax = {0, 0};
    cover->rect.anchoredPosition = {100, 40};
    cover->rect.sizeDelta = {50, 50};
    Step();
    std::vector<std::string> names;
    for (Node* n : events.NavigationSet())
        names.push_back(n->name);
    EXPECT_EQ(names, std::vector<std::string>{"Shown"});
    // The first Right shows the focus on Shown; the other two keys point towards buttons that are
    // out of the set and so must not move it.
    Key("Right");
    Key("Right");
    Key("Down");
    EXPECT_EQ(FocusedName(), "Shown");

    cover->SetActive(false);
    Step();
    Key("Down");
    EXPECT_EQ(FocusedName(), "Covered") << "uncovered, it can be reached";
}

TEST_F(Focus, SubmitTapsTheFocusedButtonThroughTheTapPath) {
    Button* ok = Make("Ok", {60, 100});
    Button* no = Make("No", {140, 100});
    auto* probe = ok->GetNode()->AddComponent<TapProbe>();
    Step();
    Key("Return");
    EXPECT_EQ(FocusedName(), "Ok") << "Submit with nothing focused shows the focus";
    EXPECT_TRUE(clicks.empty()) << "and presses nothing yet";
    Key("Return");
    EXPECT_EQ(clicks["Ok"], 1);
    EXPECT_EQ(probe->events, (std::vector<std::string>{"down", "up", "click"}))
        << "the other handlers on the button hear the same events as for a tap";

    // Does by hand what Key does for a keyboard key: one frame for the press, one for the release
    // and one for the tap to end.
    InputMap::FeedControllerButton("a", true);
    Step();
    InputMap::FeedControllerButton("a", false);
    Step();
    Step();
    EXPECT_EQ(clicks["Ok"], 2) << "the controller's a is Submit too";

    ok->interactable = false;
    Step();
    Key("Return");
    EXPECT_EQ(clicks["Ok"], 2) << "a button that stopped being interactable takes no Submit";
    // Two presses of three events each make six, so the third Return sent the button nothing at
    // all, not even a down.
    EXPECT_EQ(probe->events.size(), 6u);
    Key("Right");
    EXPECT_EQ(FocusedName(), "No") << "the focus went to the button still there";
    EXPECT_FALSE(no->GetNode()->GetComponent<TapProbe>());
}

TEST_F(Focus, TheRingShowsAfterAKeyAroundTheFocusAndHidesOnATouch) {
    Make("A", {50, 100}, {40, 40});
    Make("B", {150, 100}, {40, 40});
    Step();
    screen.Render();
    // Sampled half way between the two buttons before any ring exists, for comparison once the
    // ring is drawn.
    const Screen::Rgba ground = screen.At(100, 100);
    EXPECT_EQ(events.FocusRing(), nullptr) << "no ring before a key";

    Key("Right");
    Key("Right");
    ASSERT_EQ(FocusedName(), "B");
    ASSERT_NE(events.FocusRing(), nullptr);
    screen.Render();
    // B spans 130..170 × 80..120; the ring lies just outside it (2 pixels on this small screen),
    // orange inside ink.
    const Screen::Rgba orange{0xE0, 0x8A, 0x3C, 255}, ink{0x2B, 0x21, 0x18, 255};
    // B's pixels run from 130 to 169, so 129 and 170 are the first ones outside it. The samples at
    // 126 and 173 lie beyond the orange band, in the ink.
    EXPECT_EQ(screen.At(129, 100), orange);
    EXPECT_EQ(screen.At(126, 100), ink);
    EXPECT_EQ(screen.At(170, 100), orange);
    EXPECT_EQ(screen.At(173, 100), ink);
    EXPECT_EQ(screen.At(150, 79), orange);
    EXPECT_EQ(screen.At(150, 120), orange);
    EXPECT_NE(screen.At(150, 100), orange) << "the button itself shows through";
    EXPECT_NE(screen.At(29, 100), orange) << "none around A";
    EXPECT_EQ(screen.At(100, 100), ground);

    // A fade over the screen (a plain fill that takes no taps) hides the ring while it is at
    // least half opaque; the focus stays, and the ring comes back as the fade goes.
    Node* fade = screen.AddImage(screen.root, "Fade", {1, 1, 1, 0});
    fade->rect.anchorMin = {0, 0};
    fade->rect.anchorMax = {1, 1};
    auto* white = fade->GetComponent<Image>();
    // As a raycast target the fade would cover B and drop it from the navigation set, and the
    // focus would be lost along with the ring.
    white->raycastTarget = false;
    // 0.5 already hides the ring, and 0.2 after 1.0 shows that it returns. The pixel must be
    // exactly orange at 0.3 and 0.2, so the ring is drawn over the fade and not whitened by it.
    for (const auto& [alpha, ringShown] :
         {std::pair{0.3f, true}, {0.5f, false}, {1.0f, false}, {0.2f, true}}) {
        white->color = {1, 1, 1, alpha};
        Step();
        screen.Render();
        EXPECT_EQ(FocusedName(), "B") << alpha;
        EXPECT_EQ(screen.At(129, 100) == orange, ringShown) << "fade at alpha " << alpha;
    }
    // With the fade gone, the missing orange further down can only come from the touch.
    fade->SetActive(false);
    Step();

    // The point is on empty ground below both buttons, so the touch hides the ring without
    // pressing anything.
    Input::FeedPointerDown({100, 20});
    Step();
    Input::FeedPointerUp({100, 20});
    Step();
    EXPECT_EQ(events.FocusRing(), nullptr) << "a touch hides the ring";
    screen.Render();
    EXPECT_NE(screen.At(129, 100), orange);
    Key("Left");
    EXPECT_EQ(FocusedName(), "B") << "the next key shows it again where it was";
}

} // namespace

namespace {

// Follows the pointer while dragged, as the game's items do.
class Carried final : public Component, public IDragHandler, public IEndDragHandler {
public:
    int ends = 0;
    // The item has to move itself: the event system only reports positions, and the expected end
    // point depends on this handler.
    void OnDrag(PointerEventData& d) override { SetWorldPosition(*GetNode(), d.position); }
    void OnEndDrag(PointerEventData&) override { ++ends; }
};

TEST_F(Focus, ADraggableIsPickedUpCarriedWithTheArrowsAndPutDownWithSubmit) {
    Make("Button", {40, 160});
    Node* item = screen.AddImage(screen.root, "Item", {0.5f, 0.5f, 0.5f, 1});
    item->rect.anchorMin = item->rect.anchorMax = {0, 0};
    item->rect.anchoredPosition = {40, 40};
    item->rect.sizeDelta = {20, 20};
    auto* carried = item->AddComponent<Carried>();
    Step();
    // The first Down shows the focus on Button, the upper of the two; the second moves it to Item
    // straight below.
    Key("Down");
    Key("Down");
    ASSERT_EQ(FocusedName(), "Item") << "a draggable thing is in the navigation set";
    Key("Return");
    EXPECT_TRUE(events.Carrying());
    for (int i = 0; i < 3; ++i)
        Key("Right"); // 10 pixels a step on a 200 pixel screen
    Key("Up");
    // Picked up at {40, 40}, three steps right add 30 and one step up adds 10.
    EXPECT_EQ(WorldPosition(*item), (Vector2{70, 50}));
    EXPECT_EQ(FocusedName(), "Item") << "the ring goes with it";
    Key("Return");
    EXPECT_FALSE(events.Carrying());
    EXPECT_EQ(carried->ends, 1) << "put down through the pointer's own end of a drag";
    EXPECT_TRUE(Input::KeysInUse()) << "carrying with the keys keeps the keys in use";
    // Both Returns went to picking up and putting down; neither reached the button as a press.
    EXPECT_TRUE(clicks.empty());
}

} // namespace
