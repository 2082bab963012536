// Drop targets, dragging, the bag, the archive and the pop-up, on the game's own screen and
// chapter 1, with trigger contacts and the UI's pointer events as the app runs them.
#include "tests/core/GameFixture.h"

#include "core/SceneObjectActions.h"
#include "platform/physics2d/BoxCollider2D.h"
#include "platform/physics2d/TriggerContacts.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"
#include "puzzles/ArchiveScript.h"
#include "puzzles/BagSlot.h"
#include "puzzles/DetectDrag.h"
#include "puzzles/Draggable.h"
#include "puzzles/GameItem.h"
#include "puzzles/GetItemScript.h"
#include "puzzles/ScenePuzzles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using G = NewGameManager;
using Item = GameItem::GameItemNames;
using Act = Draggable::InteractWith;
using kami::Node;
using kami::Vector2;

namespace {

bool SameColor(kami::Color a, kami::Color b) {
    auto near = [](float x, float y) { return std::abs(x - y) < 1e-4f; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

Vector2 Centre(const Node& n) {
    const auto c = kami::WorldCorners(n);
    return (c[0] + c[2]) * 0.5f;
}

// The game screen with its real content, run like the app: pointer events reach the UI and the
// trigger contacts of dragged items are found every step.
class Puzzles : public ::testing::Test {
protected:
    Puzzles() {
        kami::InstallPhysics2D(f.engine);
        events = std::make_unique<kami::EventSystem>(f.engine);
        f.engine.AddSystem(events.get());
        f.ok = f.engine.ShowScreen("KamishibaiStory");
    }

    ArchiveScript& Archive() { return *f.Get<ArchiveScript>("/Canvas/Archive"); }
    NewNotify& Box() { return *f.Get<NewNotify>("/Canvas/Notify"); }
    GameItem* ItemOf(Item n) { return Archive().GetFromArchive(static_cast<int>(n)); }
    BagSlot* Pocket(int i) { return f.gm().inventory[i].Get(); }
    BagSlot* ArchiveSlot(int s) { return Archive().allArchiveSlots[s].Get(); }
    Node* Stage(const std::string& name) { return f.Find("/Canvas/Chapter1/Stage/" + name); }
    ScenePuzzles* Target(const std::string& name) { return Stage(name)->GetComponent<ScenePuzzles>(); }

    // Chapter 1 entered and its third scene waiting for the jar puzzle.
    void EnterJarPuzzle() {
        ASSERT_TRUE(f.EnterChapter(1));
        // entering the chapter the first time offers the Virus: taken into the first pocket
        ASSERT_TRUE(f.Until([&] { return Box().IsShown(); }, 120));
        Box().YesBtn();
        ASSERT_TRUE(f.Until([&] { return !Box().IsShown() && !G::gamePaused; }, 120));
        ASSERT_EQ(ItemOf(Item::Virus)->inBag.Get(), Pocket(0));
        auto* scene = f.Get<NewSceneScript>("/Canvas/Chapter1/C1_Scn3_Jar");
        ASSERT_TRUE(scene && scene->hasPuzzle);
        G::currentScene = scene;
        f.gm().StartScene(scene);
        f.Frames(2);
        ASSERT_TRUE(Stage("JarTarget")->ActiveInHierarchy());
    }

    void Press(Vector2 at) {
        kami::Input::FeedPointerDown(at);
        f.Frames(1);
    }
    void MoveTo(Vector2 from, Vector2 to, int frames) {
        for (int i = 1; i <= frames; ++i) {
            kami::Input::FeedPointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / frames));
            f.Frames(1);
        }
    }
    void Release(Vector2 at) {
        kami::Input::FeedPointerUp(at);
        f.Frames(1);
    }
    void DragAlong(Vector2 from, Vector2 to, int frames = 12) {
        Press(from);
        MoveTo(from, to, frames);
        Release(to);
    }
    // Runs until the item's landing bounce is over.
    void Land(GameItem* item) {
        EXPECT_TRUE(f.Until([&] { return item->dragScript && item->dragScript->canDrag; }, 300));
    }

    GameFixture f{"KamishibaiStory", std::string(KAMISHIBAI_SOURCE_DIR) + "/content", false};
    std::unique_ptr<kami::EventSystem> events;
};

// ---- drop targets ----------------------------------------------------------------------------

// A drop target built on the screen: its own image, a question mark as its first child.
ScenePuzzles* MakeTarget(Node& parent, const std::string& name) {
    Node* n = parent.CreateChild(name);
    n->AddComponent<kami::Image>();
    n->CreateChild("Question")->AddComponent<kami::Image>();
    return n->AddComponent<ScenePuzzles>();
}

Draggable* MakeDropped(Node& parent, Item item, Act act) {
    Node* n = parent.CreateChild("Dropped");
    n->AddComponent<kami::Image>();
    n->AddComponent<GameItem>()->itemName = item;
    auto* d = n->AddComponent<Draggable>();
    d->itemName = item;
    d->interactionName = act;
    return d;
}

TEST_F(Puzzles, ADropIsDecidedByTheTargetsListsItsKindAndTheSolvedInteractions) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    Node* canvas = f.Find("/Canvas");
    Node* chapterNode = canvas->CreateChild("ChapterStandIn");
    auto* chapter = chapterNode->AddComponent<SceneSettings>();
    auto* situation = canvas->CreateChild("Situation")->AddComponent<SceneObjectActions>();
    struct Case {
        const char* what;
        std::vector<Act> list;
        Item required;
        bool isSituation;
        std::vector<Act> solved;
        bool inChapter;
        Item dropped;
        Act droppedAs;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"no lists, an object that is no item", {}, Item::None, false, {}, true, Item::None, Act::Shae, true},
        {"no list, the required item", {}, Item::Virus, false, {}, true, Item::Virus, Act::None, true},
        {"no list, another item", {}, Item::Virus, false, {}, true, Item::Shae, Act::Shae, false},
        {"no lists, an item", {}, Item::None, false, {}, true, Item::Battery, Act::Battery, false},
        {"situation, a listed interaction",
         {Act::Shae},
         Item::None,
         true,
         {},
         true,
         Item::Shae,
         Act::Shae,
         true},
        {"situation, an unlisted interaction",
         {Act::Shae},
         Item::None,
         true,
         {},
         true,
         Item::Yu,
         Act::Yu,
         false},
        {"situation, listed but not the required item",
         {Act::ToiletPaper},
         Item::ToiletPaper,
         true,
         {},
         true,
         Item::Icecream,
         Act::ToiletPaper,
         false},
        {"ordinary, every prerequisite solved, any item",
         {Act::Rice},
         Item::None,
         false,
         {Act::Rice},
         true,
         Item::Battery,
         Act::Battery,
         true},
        {"ordinary, a prerequisite missing",
         {Act::Rice, Act::JossStick},
         Item::None,
         false,
         {Act::Rice},
         true,
         Item::Battery,
         Act::Battery,
         false},
        {"ordinary, prerequisites solved and the required item",
         {Act::Rice},
         Item::JossStick,
         false,
         {Act::Rice},
         true,
         Item::JossStick,
         Act::JossStick,
         true},
        {"ordinary, prerequisites solved but another item",
         {Act::Rice},
         Item::JossStick,
         false,
         {Act::Rice},
         true,
         Item::Rice,
         Act::Rice,
         false},
        {"ordinary, no chapter in play",
         {Act::Rice},
         Item::None,
         false,
         {},
         false,
         Item::Rice,
         Act::Rice,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenePuzzles* target = MakeTarget(*canvas, "Target");
        target->interactionName = c.list;
        target->interactionName2 = c.required;
        if (c.isSituation) target->isSituationPuzzle = situation;
        chapter->allSolvedCharacters = c.solved;
        G::currentLevelSetting = c.inChapter ? chapter : nullptr;
        Draggable* dropped = MakeDropped(*canvas, c.dropped, c.droppedAs);
        EXPECT_EQ(target->CheckInteractionName(dropped), c.accepted);
        EXPECT_EQ(target->solved, c.accepted);
        EXPECT_EQ(target->wrongMove, !c.accepted);
        EXPECT_EQ(target->shown, !c.accepted);
        f.engine.Destroy(target->GetNode());
        f.engine.Destroy(dropped->GetNode());
    }
    G::currentLevelSetting = nullptr;
}

// A refusal flashes the target red, fades it over 50 frames and hides it; a second refusal during
// the fade starts no second flash; a target that keeps its clue is drawn from then on.
TEST_F(Puzzles, AWrongMoveFadesFiftyFramesOnceAndARevealedClueStaysDrawn) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    Node* canvas = f.Find("/Canvas");
    ScenePuzzles* plain = MakeTarget(*canvas, "Plain");
    ScenePuzzles* clue = MakeTarget(*canvas, "Clue");
    clue->revealClue = true;
    plain->Setup();
    clue->Setup();
    EXPECT_FALSE(plain->GetNode()->ActiveSelf());
    ASSERT_TRUE(clue->GetNode()->ActiveSelf());
    EXPECT_TRUE(SameColor(clue->img->color, clue->clearColor));
    EXPECT_TRUE(SameColor(clue->questionImg->color, clue->questionOriColor));

    plain->GetNode()->SetActive(true);
    plain->Show();
    plain->WrongMove();
    clue->WrongMove();
    f.Frames(1);
    EXPECT_TRUE(plain->feedback);
    EXPECT_EQ(plain->waitTime, 49);
    f.Frames(10);
    const kami::Color faded = plain->img->color;
    EXPECT_LT(faded.r, 1.0f);
    plain->WrongMove(); // a second wrong drop while the fade runs
    f.Frames(1);
    EXPECT_EQ(plain->waitTime, 38) << "the fade goes on, it does not start again";
    EXPECT_LE(plain->img->color.r, faded.r) << "no second red flash";
    int frames = 12;
    while (plain->wrongMove && frames < 200) {
        f.Frames(1);
        ++frames;
    }
    EXPECT_EQ(frames, 50);
    EXPECT_FALSE(plain->GetNode()->ActiveSelf()) << "an ordinary target hides after its fade";
    EXPECT_TRUE(clue->GetNode()->ActiveSelf());
    EXPECT_TRUE(SameColor(clue->img->color, clue->oriColor)) << "a refused clue is drawn in its own colours";
}

// Linked targets reveal each other once per wrong move, even along a cycle; a solved one is left.
TEST_F(Puzzles, LinkedTargetsAreRevealedOnceAlongACycleAndASolvedOneIsLeft) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    Node* canvas = f.Find("/Canvas");
    ScenePuzzles* a = MakeTarget(*canvas, "A");
    ScenePuzzles* b = MakeTarget(*canvas, "B");
    ScenePuzzles* c = MakeTarget(*canvas, "C");
    for (ScenePuzzles* t : {a, b, c}) {
        t->Setup();
        EXPECT_FALSE(t->GetNode()->ActiveSelf());
    }
    a->relatedPuzzle = {b, c};
    b->relatedPuzzle = {a};
    c->solved = true;
    a->WrongMove();
    EXPECT_TRUE(b->GetNode()->ActiveSelf());
    EXPECT_TRUE(b->shown && b->wrongMove);
    EXPECT_FALSE(c->GetNode()->ActiveSelf());
    EXPECT_FALSE(c->wrongMove);
}

// The drag watcher reveals the first target that fits the dragged item, but not while that target
// fades from a wrong move; it hides it again once the drag is over.
TEST_F(Puzzles, TheWatcherRevealsTheFirstFittingTargetButNotDuringItsFade) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    Node* canvas = f.Find("/Canvas");
    ScenePuzzles* first = MakeTarget(*canvas, "First");
    ScenePuzzles* second = MakeTarget(*canvas, "Second");
    first->interactionName2 = second->interactionName2 = Item::Virus;
    auto* watcher = canvas->CreateChild("Watcher")->AddComponent<DetectDrag>();
    watcher->scenePuzzles = {first, second};
    f.Frames(1);
    EXPECT_FALSE(first->GetNode()->ActiveSelf());
    first->GetNode()->SetActive(true);
    first->WrongMove();
    f.Frames(1);
    Draggable::currentDrag = ItemOf(Item::Virus)->dragScript;
    f.Frames(5);
    EXPECT_EQ(watcher->enabledPuzzle.Get(), nullptr);
    EXPECT_FALSE(second->GetNode()->ActiveSelf()) << "the scan stops at the first fitting target";
    ASSERT_TRUE(f.Until([&] { return watcher->enabledPuzzle.Get() == first; }, 60));
    EXPECT_TRUE(first->GetNode()->ActiveSelf());
    Draggable::currentDrag = nullptr;
    f.Frames(1);
    EXPECT_EQ(watcher->enabledPuzzle.Get(), nullptr);
    EXPECT_FALSE(first->GetNode()->ActiveSelf());
}

// ---- dragging ----------------------------------------------------------------------------------

TEST(BagColumns, TheQuartersOfTheScreenWidthInWholePixels) {
    struct Case {
        float x;
        int column;
    };
    for (const Case c :
         {Case{0, 0}, {270, 0}, {270.5f, 1}, {540, 1}, {541, 2}, {810, 2}, {810.5f, 3}, {1080, 3}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(Draggable::BagColumn(c.x, 1080), c.column);
    }
    EXPECT_EQ(Draggable::BagColumn(251, 1001), 1) << "a quarter of 1001 pixels is 250";
}

// Dragging from the bag in chapter 1's puzzle: two fingers move nothing, a second item does not
// start while one is dragged, a refused drop bounces the item home and starts the target's
// feedback, an accepted one runs the chapter action and puts the item in its archive slot.
TEST_F(Puzzles, ItemsDraggedFromTheBagOntoTheJarPuzzle) {
    ASSERT_TRUE(f.ok);
    EnterJarPuzzle();
    GameItem* virus = ItemOf(Item::Virus);
    GameItem* shae = ItemOf(Item::Shae);
    f.gm().AddToInventory(virus, true);
    f.gm().AddToInventory(shae, true);
    ASSERT_EQ(virus->inBag.Get(), Pocket(0));
    ASSERT_EQ(shae->inBag.Get(), Pocket(1));
    EXPECT_EQ(BagSlot::itemCount, 2);
    f.Until(
        [&] {
            return f.Get<kami::Animator>("/Canvas/BottomUI")->GetCurrentAnimatorStateInfo(0).normalizedTime >=
                   1;
        },
        60);
    Node* shaeNode = shae->GetNode();
    const Vector2 home = shaeNode->rect.anchoredPosition;

    const Vector2 start = Centre(*shaeNode);
    // one finger: the item hangs from the canvas at half scale, at the pointer, in the same frame
    const Vector2 jar = Centre(*Stage("JarTarget"));
    Press(start);
    MoveTo(start, (start + jar) * 0.5f, 6);
    ASSERT_EQ(Draggable::currentDrag.Get(), shae->dragScript.Get());
    EXPECT_EQ(shaeNode->Parent(), f.Find("/Canvas"));
    const Vector2 at = Centre(*shaeNode);
    EXPECT_NEAR(at.x, ((start + jar) * 0.5f).x, 0.5f);
    EXPECT_NEAR(at.y, ((start + jar) * 0.5f).y, 0.5f);
    EXPECT_FLOAT_EQ(shaeNode->rect.localScale.x, shae->dragScript->oriScale.x * 0.5f);
    // a second item asked to move while this one is dragged stays in its pocket
    virus->dragScript->Drag();
    EXPECT_EQ(virus->GetNode()->Parent(), Pocket(0)->GetNode());
    EXPECT_EQ(Draggable::currentDrag.Get(), shae->dragScript.Get());
    MoveTo((start + jar) * 0.5f, jar, 6);
    EXPECT_EQ(Draggable::interactablePuzzle.Get(), Target("JarTarget"));
    Release(jar);
    EXPECT_TRUE(Target("JarTarget")->wrongMove) << "Shae does not go in the jar";
    EXPECT_EQ(shaeNode->Parent(), Pocket(1)->GetNode());
    Land(shae);
    EXPECT_NEAR(shaeNode->rect.anchoredPosition.x, home.x, 0.5f);
    EXPECT_NEAR(shaeNode->rect.anchoredPosition.y, home.y, 0.5f);
    EXPECT_TRUE(SameColor(shae->dragScript->image->color, shae->dragScript->whiteColor));

    // the Virus: the action runs, the target goes, the Virus lies in archive slot 1
    f.Until([&] { return !Target("JarTarget")->wrongMove; }, 80);
    DragAlong(Centre(*virus->GetNode()), jar);
    EXPECT_TRUE(Target("JarTarget")->solved);
    EXPECT_FALSE(Stage("JarTarget")->ActiveSelf());
    EXPECT_FALSE(f.Get<NewSceneScript>("/Canvas/Chapter1/C1_Scn3_Jar")->hasPuzzle);
    EXPECT_EQ(virus->inBag.Get(), ArchiveSlot(1));
    EXPECT_EQ(Pocket(0)->isContained.Get(), nullptr);
    EXPECT_EQ(BagSlot::itemCount, 1);

    // two fingers on the item move nothing (they open the archive instead)
    Land(shae);
    Press(start);
    for (int i = 1; i <= 6; ++i) {
        kami::Input::FeedSecondaryPress(start + Vector2{0, 20.0f * i});
        kami::Input::FeedPointerMove(start + Vector2{0, 20.0f * i});
        f.Frames(1);
        EXPECT_EQ(Draggable::currentDrag.Get(), nullptr);
    }
    EXPECT_EQ(shaeNode->Parent(), Pocket(1)->GetNode());
    Release(start + Vector2{0, 120});
}

// Over an accepting situation target the situation's action runs and the item goes home.
TEST_F(Puzzles, AnItemAcceptedByASituationTargetGoesHome) {
    ASSERT_TRUE(f.ok);
    EnterJarPuzzle();
    Node* stage = Stage("");
    ScenePuzzles* target = MakeTarget(*stage, "Slot");
    target->GetNode()->tag = "object";
    target->GetNode()->rect.anchoredPosition = {200, -200};
    target->GetNode()->rect.sizeDelta = {200, 200};
    target->GetNode()->AddComponent<kami::BoxCollider2D>();
    target->interactionName = {Act::Shae};
    Node* shown = stage->CreateChild("ShownByTheSituation");
    shown->SetActive(false);
    auto* action = stage->CreateChild("Action")->AddComponent<SceneObjectActions>();
    action->goToAffect = shown;
    action->enableOrDisable = true;
    target->isSituationPuzzle = action;
    f.Frames(1);
    GameItem* shae = ItemOf(Item::Shae);
    f.gm().AddToInventory(shae, true);
    f.Frames(30);
    DragAlong(Centre(*shae->GetNode()), Centre(*target->GetNode()));
    EXPECT_TRUE(target->solved);
    EXPECT_TRUE(shown->ActiveSelf());
    EXPECT_EQ(shae->inBag.Get(), Pocket(1));
    EXPECT_EQ(shae->GetNode()->Parent(), Pocket(1)->GetNode());
}

// In the in-game archive an archive item dragged into the upper part of the screen chooses the
// pocket of its column; the pocket lights up from the second frame and takes the item on release.
TEST_F(Puzzles, AnArchiveItemDraggedUpChoosesThePocketOfItsColumnFromTheSecondFrame) {
    ASSERT_TRUE(f.ok);
    EnterJarPuzzle();
    GameItem* virus = ItemOf(Item::Virus);
    f.gm().AddToInventory(virus, false);
    ASSERT_EQ(virus->inBag.Get(), ArchiveSlot(1));
    f.Frames(60);
    kami::Input::FeedSecondaryPress({10, 10});
    ASSERT_TRUE(f.Until([] { return G::inGameArchive; }, 10));
    ASSERT_TRUE(f.Until([&] { return !G::gamePaused; }, 60)) << "the archive unpauses once it has opened";
    f.Frames(60);
    ASSERT_TRUE(virus->archiveButton);
    BagSlot* third = Pocket(2);
    const Vector2 from = Centre(*virus->GetNode());
    // column 2, above the threshold height but clear of the pocket itself
    const Vector2 over{700, 1920 / 1.65f + 40};
    Press(from);
    MoveTo(from, over, 8);
    EXPECT_EQ(Draggable::detectedBagSlot.Get(), third);
    kami::Input::FeedPointerMove(over + Vector2{1, 0});
    f.Frames(1);
    EXPECT_TRUE(SameColor(third->bagSlotImg->color, third->containColor));
    EXPECT_TRUE(SameColor(Pocket(1)->bagSlotImg->color, Pocket(1)->emptyColor));
    // lower down nothing is chosen
    const Vector2 low{700, 600};
    MoveTo(over, low, 4);
    EXPECT_EQ(Draggable::detectedBagSlot.Get(), nullptr);
    MoveTo(low, over, 4);
    Release(over);
    EXPECT_EQ(virus->inBag.Get(), third);
    EXPECT_EQ(Draggable::detectedBagSlot.Get(), nullptr);
    EXPECT_TRUE(ArchiveSlot(1)->unknownImg->GetNode()->ActiveSelf()) << "its archive slot shows the shadow";
}

// ---- the bag -----------------------------------------------------------------------------------

TEST_F(Puzzles, AFifthItemForTheBagGoesToTheArchiveAndTheCountFollowsThePockets) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    for (Item n : {Item::Virus, Item::Shae, Item::Yu, Item::Battery})
        f.gm().AddToInventory(ItemOf(n), true);
    EXPECT_EQ(BagSlot::itemCount, 4);
    EXPECT_TRUE(BagSlot::CheckBagFull());
    GameItem* fifth = ItemOf(Item::Flashlight);
    f.gm().AddToInventory(fifth, true);
    EXPECT_EQ(f.Get<NewNotify>("/Canvas/Notify")->notifySource, NewNotify::Source::InventoryFull);
    EXPECT_EQ(fifth->inBag.Get(), ArchiveSlot(5));
    EXPECT_EQ(BagSlot::itemCount, 4);
    Pocket(1)->RemoveItem(false);
    EXPECT_EQ(BagSlot::itemCount, 3);
    EXPECT_FALSE(BagSlot::bagFull);
    Pocket(1)->SetBagState(); // a refresh of an empty pocket takes nothing more off
    EXPECT_EQ(BagSlot::itemCount, 3);

    // an item put into a pocket before the pocket's first activation counts once
    Node* late = f.Find("/Canvas/BottomUI/Bag")->CreateChild("LatePocket");
    late->SetActive(false);
    auto* pocket = late->AddComponent<BagSlot>();
    f.gm().inventory[1] = pocket;
    pocket->AddToInventory(ItemOf(Item::Glasses), true);
    late->SetActive(true);
    EXPECT_EQ(BagSlot::itemCount, 4);
    EXPECT_TRUE(BagSlot::bagFull);
}

// The pull-out pulse of a pocket is not restarted by a drag that starts while it runs.
TEST_F(Puzzles, ThePullOutPulseIsNotRestarted) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    GameItem* virus = ItemOf(Item::Virus);
    f.gm().AddToInventory(virus, true);
    BagSlot* pocket = Pocket(0);
    pocket->Pull();
    f.Frames(2);
    const float mid = pocket->GetNode()->rect.localScale.x;
    ASSERT_TRUE(pocket->IsPulling());
    virus->dragScript->Drag();
    f.Frames(1);
    EXPECT_LT(pocket->GetNode()->rect.localScale.x, mid)
        << "the running pulse goes on towards its half scale";
    ASSERT_TRUE(f.Until([&] { return !pocket->IsPulling(); }, 200));
    EXPECT_FLOAT_EQ(pocket->GetNode()->rect.localScale.x, pocket->oriScale.x);
}

// ---- the archive ---------------------------------------------------------------------------------

TEST_F(Puzzles, ArchivePagesPlaceTheirItemsAndWrapAround) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    ArchiveScript& a = Archive();
    ItemOf(Item::None); // the copies are made on first need
    EXPECT_EQ(a.setCircles.size(), 2u) << "15 items make two pages";
    for (int s = 1; s <= 12; ++s) {
        SCOPED_TRACE(s);
        Node* shadow = ArchiveSlot(s)->GetNode()->Child(0);
        EXPECT_TRUE(shadow->ActiveSelf());
        EXPECT_TRUE(shadow->Child(0)->ActiveSelf());
        EXPECT_FALSE(ItemOf(static_cast<Item>(s))->GetNode()->ActiveSelf());
    }
    EXPECT_FALSE(a.CheckItems(static_cast<int>(Item::None)));

    // Rice put away while page A shows waits hidden and parked, and is placed when B shows
    GameItem* rice = ItemOf(Item::Rice);
    a.SetToArchive(rice);
    EXPECT_TRUE(rice->isHidden && rice->isUnlocked);
    EXPECT_FLOAT_EQ(rice->GetNode()->rect.anchoredPosition.x, a.offsetPos.x);
    EXPECT_TRUE(a.CheckItems(static_cast<int>(Item::Rice)));
    // given back with "its own number" it still finds its own page's slot: none on page A
    a.ReturnToArchive(rice, 0, true);
    EXPECT_EQ(rice->inBag.Get(), nullptr);
    EXPECT_TRUE(rice->isHidden);
    a.SwitchArchiveSets(1);
    EXPECT_EQ(a.archiveSet, ArchiveScript::ArchiveSets::B);
    EXPECT_EQ(rice->inBag.Get(), ArchiveSlot(1));
    EXPECT_FALSE(ArchiveSlot(4)->GetNode()->ActiveSelf()) << "page B has three items";

    // Battery put away while B shows is placed when A shows again
    GameItem* battery = ItemOf(Item::Battery);
    a.SetToArchive(battery);
    EXPECT_TRUE(battery->isHidden);
    EXPECT_EQ(battery->inBag.Get(), nullptr);
    a.SwitchArchiveSets(1); // past the last page: back to A
    EXPECT_EQ(a.archiveSet, ArchiveScript::ArchiveSets::A);
    EXPECT_EQ(battery->inBag.Get(), ArchiveSlot(4));
    EXPECT_FALSE(rice->GetNode()->ActiveSelf());
    a.SwitchArchiveSets(-1); // before the first page: the last
    EXPECT_EQ(a.archiveSet, ArchiveScript::ArchiveSets::B);
    EXPECT_EQ(a.archiveDir, 1);
    // Rice returned with its own number while B shows lands in slot 1, not 13
    a.ReturnToArchive(rice, 0, true);
    EXPECT_EQ(rice->inBag.Get(), ArchiveSlot(1));
}

// The archive refreshes once per opening, early in it, also when an earlier opening was cut short
// or a frame jumps past the first half.
TEST_F(Puzzles, TheArchiveRefreshesOnEveryOpening) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    Node* panel = f.Find("/Canvas/Archive");
    ArchiveScript& a = Archive();
    auto collected = [&] { return a.allCollectableItems.size(); };
    panel->SetActive(true);
    f.Frames(2);
    panel->SetActive(false); // shut at once
    ItemOf(Item::Virus)->AddItemToSaveFile();
    panel->SetActive(true);
    f.Frames(2);
    EXPECT_EQ(collected(), 1u);
    f.Frames(60);
    panel->SetActive(false);
    ItemOf(Item::Shae)->AddItemToSaveFile();
    panel->SetActive(true);
    f.Frames(2);
    EXPECT_EQ(collected(), 2u);
    EXPECT_TRUE(ItemOf(Item::Shae)->GetNode()->ActiveSelf());
    // a long frame that jumps past the first half of the opening still refreshes, once
    f.Frames(60);
    panel->SetActive(false);
    ItemOf(Item::Yu)->AddItemToSaveFile();
    panel->SetActive(true);
    f.engine.Step(0.4);
    EXPECT_EQ(collected(), 3u);
    f.Frames(60);
    EXPECT_EQ(collected(), 3u);
}

// ---- the pop-up ----------------------------------------------------------------------------------

TEST(PopUp, IsDivisble) {
    struct Case {
        int x, n;
        bool divisible;
    };
    for (const Case c : {Case{0, 3, false}, {6, 3, true}, {6, 0, false}, {7, 3, false}, {-6, 3, true}}) {
        SCOPED_TRACE(std::to_string(c.x) + " / " + std::to_string(c.n));
        EXPECT_EQ(GetItemScript::IsDivisble(c.x, c.n), c.divisible);
    }
}

// Chapter 1's pop-up: one point per appearance, none while paused, a cycle stopped by a pause
// starts again on the first unpaused frame, and the third catch collects Yu's card and offers it.
TEST_F(Puzzles, ThePopUpCountsOnePointPerAppearanceAndPaysOut) {
    ASSERT_TRUE(f.ok);
    EnterJarPuzzle();
    auto* popUp = f.Get<GetItemScript>("/Canvas/Chapter1/Stage/YuPeek");
    ASSERT_TRUE(popUp && popUp->GetNode()->ActiveInHierarchy());
    EXPECT_EQ(popUp->rewardItem.Get(), ItemOf(Item::Yu)) << "the archive's copy is handed out";
    Node* figure = popUp->anim[0]->GetNode();
    auto out = [&] { return f.Until([&] { return figure->ActiveSelf() && !popUp->hit; }, 600); };

    ASSERT_TRUE(out());
    G::gamePaused = true;
    popUp->ClickToGetPoints();
    EXPECT_EQ(popUp->playerPoints, 0) << "no point while paused";
    // a cycle that finds the game paused stops, and starts over once it is not
    popUp->PlayRandomAnimation();
    f.Frames(1);
    EXPECT_TRUE(popUp->startOver);
    G::gamePaused = false;
    f.Frames(1);
    EXPECT_FALSE(popUp->startOver);
    ASSERT_TRUE(out());
    popUp->ClickToGetPoints();
    popUp->ClickToGetPoints();
    EXPECT_EQ(popUp->playerPoints, 1) << "one point per appearance";
    ASSERT_TRUE(out());
    popUp->ClickToGetPoints();
    ASSERT_TRUE(out());
    popUp->ClickToGetPoints();
    EXPECT_TRUE(G::gamePaused);
    ASSERT_TRUE(f.Until([&] { return !popUp->GetNode()->ActiveSelf(); }, 30));
    EXPECT_TRUE(Box().IsShown());
    EXPECT_TRUE(G::gamePaused) << "the offer waits for its answer";
    const auto& list = SaveLoadManager::LatestData().collecatableItems;
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, (std::vector<std::int32_t>{1, 3}));
    Box().NoBtn(); // put away
    ASSERT_TRUE(f.Until([&] { return !Box().IsShown(); }, 60));
    EXPECT_FALSE(G::gamePaused);
    EXPECT_EQ(ItemOf(Item::Yu)->inBag.Get(), ArchiveSlot(3));
}

// A pop-up whose reward is a scene makes one copy of it and takes it along when it goes; a reward
// that is no item leaves the game unpaused.
TEST_F(Puzzles, APopUpsSceneCopyGoesWithItAndARewardWithoutItemUnpauses) {
    ASSERT_TRUE(f.ok);
    f.Frames(1);
    Node* canvas = f.Find("/Canvas");
    Node* sceneNode = canvas->CreateChild("RewardScene");
    sceneNode->AddComponent<NewSceneScript>();
    const std::size_t before = canvas->ChildCount();
    Node* host = canvas->CreateChild("PopUp");
    host->SetActive(false);
    Node* figure = host->CreateChild("Figure");
    figure->AddComponent<kami::Image>();
    auto* figureAnim = figure->AddComponent<kami::Animator>();
    auto* popUp = host->AddComponent<GetItemScript>();
    popUp->anim = {figureAnim};
    popUp->scnScript = sceneNode->GetComponent<NewSceneScript>();
    popUp->requiredPoints = 1;
    host->SetActive(true);
    f.Frames(1);
    EXPECT_EQ(canvas->ChildCount(), before + 2) << "the pop-up and one copy of its scene";
    ASSERT_NE(popUp->scnScript.Get(), sceneNode->GetComponent<NewSceneScript>());
    host->SetActive(false);
    host->SetActive(true);
    f.Frames(1);
    EXPECT_EQ(canvas->ChildCount(), before + 2) << "no copy more for a second showing";
    popUp->scnScript = nullptr; // the reward is only the tap: no scene, no item
    ASSERT_TRUE(f.Until([&] { return figure->ActiveSelf() && !popUp->hit; }, 600));
    popUp->ClickToGetPoints();
    EXPECT_TRUE(G::gamePaused);
    ASSERT_TRUE(f.Until([&] { return !host->ActiveSelf(); }, 30));
    EXPECT_FALSE(G::gamePaused);
    f.engine.Destroy(host);
    f.Frames(1);
    EXPECT_EQ(canvas->ChildCount(), before) << "the scene copy went with its pop-up";
}

} // namespace
