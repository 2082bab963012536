#include "tests/physics2d/ContactWorld.h"

#include "platform/engine/TypeRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <utility>

using namespace kami;

namespace {

const Lines kEnter{"A enter B/BTag", "B enter A/ATag"};
const Lines kExit{"A exit B/BTag", "B exit A/ATag"};
const Lines kNone{};

using Change = std::function<void(Node& a, Node& b)>;
const Change kStill = [](Node&, Node&) {};
Change MoveB(float x, float y) {
    return [=](Node&, Node& b) { b.rect.anchoredPosition = {x, y}; };
}
Change TurnA(float degrees) {
    return [=](Node& a, Node&) { a.rect.localEulerAngles.z = degrees; };
}
Change ScaleA(float sx, float sy) {
    return [=](Node& a, Node&) { a.rect.localScale = {sx, sy, 1}; };
}
// Changes of the colliders while their nodes stand still.
Change Triggers(bool a, bool b) {
    return [=](Node& na, Node& nb) {
        na.GetComponent<BoxCollider2D>()->isTrigger = a;
        nb.GetComponent<BoxCollider2D>()->isTrigger = b;
    };
}
Change ColliderOfA(Vector2 size, Vector2 offset) {
    return [=](Node& a, Node&) {
        auto* c = a.GetComponent<BoxCollider2D>();
        c->size = size;
        c->offset = offset;
    };
}

struct Move {
    const char* name;
    Vector2 bStart;                              // A is a 100x100 box at the centre, B another
    std::vector<std::pair<Change, Lines>> steps; // change before the step, callbacks of the step
};

// Each pair starts touching once and stops once, whatever happens in between; a contact is
// evaluated again in every step even when nothing moved.
TEST(TriggerContacts, EnterAndExitExactlyOncePerPairForEachMove) {
    const std::vector<Move> moves = {
        {"enter, stay, leave",
         {300, 0},
         {{kStill, kNone},
          {MoveB(60, 0), kEnter},
          {MoveB(40, 10), kNone},
          {kStill, kNone},
          {MoveB(300, 0), kExit},
          {kStill, kNone}}},
        // Steps are discrete: crossing between two steps without overlapping at either is no contact.
        {"pass through within one step", {300, 0}, {{MoveB(-300, 0), kNone}, {MoveB(300, 0), kNone}}},
        {"overlap at start", {50, 0}, {{kStill, kEnter}, {kStill, kNone}}},
        {"sharing an edge is not touching",
         {100, 0},
         {{kStill, kNone}, {MoveB(99.5f, 0), kEnter}, {MoveB(100, 0), kExit}, {MoveB(100, 100), kNone}}},
        {"in and out again within one frame",
         {50, 0},
         {{kStill, kEnter},
          {[](Node&, Node& b) {
               b.rect.anchoredPosition = {300, 0};
               b.rect.anchoredPosition = {40, 0};
           },
           kNone}}},
        // A 100x100 box turned by 45 degrees reaches 70.7 along x: B (x from 60) is touched.
        {"rotate into contact", {110, 0}, {{kStill, kNone}, {TurnA(45), kEnter}, {TurnA(90), kExit}}},
        {"scale into contact", {110, 0}, {{ScaleA(1.25f, 1), kEnter}, {ScaleA(1, 2), kExit}}},
        // The turned box's bounds reach B's corner, the box itself does not: no contact until B
        // moves in along the diagonal.
        {"turned box is not its bounds", {95, 95}, {{TurnA(45), kNone}, {MoveB(80, 80), kEnter}}},
        {"becoming a trigger while still",
         {50, 0},
         {{Triggers(false, false), kNone},
          {kStill, kNone},
          {Triggers(false, true), kEnter},
          {kStill, kNone},
          {Triggers(false, false), kExit}}},
        {"the collider's own box changes while its node stands still",
         {110, 0},
         {{kStill, kNone},
          {ColliderOfA({300, 100}, {0, 0}), kEnter},
          {kStill, kNone},
          {ColliderOfA({300, 100}, {-200, 0}), kExit}}},
        // The exit is sent by the disabling itself, the enter by the next step.
        {"disabled and enabled again in one frame",
         {50, 0},
         {{kStill, kEnter},
          {kStill, kNone},
          {[](Node& a, Node&) {
               a.GetComponent<BoxCollider2D>()->SetEnabled(false);
               a.GetComponent<BoxCollider2D>()->SetEnabled(true);
           },
           {"A exit B/BTag", "B exit A/ATag", "A enter B/BTag", "B enter A/ATag"}},
          {kStill, kNone}}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        ContactWorld w;
        Node* a = w.Box("A", {0, 0});
        Node* b = w.Box("B", move.bStart);
        int step = 0;
        for (const auto& [change, expected] : move.steps) {
            SCOPED_TRACE("step " + std::to_string(step++));
            change(*a, *b);
            w.Step();
            EXPECT_EQ(ContactLog::Take(), expected);
        }
    }
}

TEST(TriggerContacts, ExitsOfAStepComeBeforeItsEnters) {
    ContactWorld w;
    Node* item = w.Box("Item", {0, 0}, {50, 50});
    w.Box("First", {0, 0}, {100, 100}, false);
    w.Box("Second", {300, 0}, {100, 100}, false);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"Item enter First/FirstTag", "First enter Item/ItemTag"}));
    // At 300 Item spans 275 to 325, clear of First and inside Second, so a single step ends one
    // contact and begins another. A listener that remembers one current partner relies on hearing
    // the exit first.
    item->rect.anchoredPosition = {300, 0};
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"Item exit First/FirstTag", "First exit Item/ItemTag",
                                         "Item enter Second/SecondTag", "Second enter Item/ItemTag"}));
}

// The pairs of a step go in the tree's order as it is at that step, also after a reorder or a
// new collider in a world where nothing else changed.
TEST(TriggerContacts, PairsFollowTheTreeAsItIsNow) {
    ContactWorld w;
    Node* item = w.Box("Item", {0, 0}, {50, 50});
    w.Box("First", {-10, 0}, {100, 100}, false);
    Node* second = w.Box("Second", {10, 0}, {100, 100}, false);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"Item enter First/FirstTag", "First enter Item/ItemTag",
                                         "Item enter Second/SecondTag", "Second enter Item/ItemTag"}));
    w.Step();
    second->SetSiblingIndex(0);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), kNone);
    item->rect.anchoredPosition = {400, 0};
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"Second exit Item/ItemTag", "Item exit Second/SecondTag",
                                         "Item exit First/FirstTag", "First exit Item/ItemTag"}));
    w.Step();
    w.Box("Third", {400, 0}, {100, 100}, false);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"Item enter Third/ThirdTag", "Third enter Item/ItemTag"}));
}

TEST(TriggerContacts, APairNeedsATriggerAndTwoNodes) {
    ContactWorld w;
    w.Box("Solid1", {0, 0}, {100, 100}, false);
    w.Box("Solid2", {10, 0}, {100, 100}, false);
    Node* both = w.Box("Both", {500, 0});
    both->AddComponent<BoxCollider2D>()->isTrigger = true; // a second collider on the same node
    // The two triggers of Both cover the same area but share a node, and the overlapping solids
    // have no trigger between them, so neither makes a pair.
    w.Step();
    EXPECT_EQ(ContactLog::Take(), kNone);

    // A trigger meets solid colliders too; each of its two colliders makes its own pair.
    both->rect.anchoredPosition = {20, 0};
    // Two colliders against two solids make four pairs, and each pair tells both sides, hence
    // eight lines.
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"Solid1 enter Both/BothTag", "Both enter Solid1/Solid1Tag",
                                         "Solid1 enter Both/BothTag", "Both enter Solid1/Solid1Tag",
                                         "Solid2 enter Both/BothTag", "Both enter Solid2/Solid2Tag",
                                         "Solid2 enter Both/BothTag", "Both enter Solid2/Solid2Tag"}));
}

TEST(TriggerContacts, EveryComponentOfBothNodesHearsEvenWhenDisabled) {
    ContactWorld w;
    Node* a = w.Box("A", {0, 0});
    // Disabling the listener does not mute it: A's line is expected twice, once from this one and
    // once from the second.
    a->GetComponent<Listener>()->SetEnabled(false);
    auto* second = a->AddComponent<Listener>();
    Node* b = w.Box("B", {300, 0});
    b->tag = "bagSlot";
    b->rect.anchoredPosition = {50, 0};
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"A enter B/bagSlot", "A enter B/bagSlot", "B enter A/ATag"}));
    ASSERT_NE(second, nullptr);

    // The argument is the other collider: its node, tag and components are at hand.
    struct Peek : Component {
        std::vector<std::string> seen;
        void OnTriggerEnter2D(Collider2D* other) override {
            if (other->GetComponent<BoxCollider2D>() == other && other->GetNode()->tag == other->Tag())
                seen.push_back(other->GetNode()->name +
                               (other->CompareTag("bagSlot") ? " is a bag slot" : ""));
        }
    };
    // C at 40 spans -10 to 90 and meets both A and B, whose own contact was already reported.
    auto* peek = w.Box("C", {40, 0})->AddComponent<Peek>();
    w.Step();
    ContactLog::Take();
    EXPECT_EQ(peek->seen, (std::vector<std::string>{"A", "B is a bag slot"}));
}

TEST(TriggerContacts, NothingHappensWhileTimeStands) {
    ContactWorld w;
    w.Box("A", {0, 0});
    Node* b = w.Box("B", {300, 0});
    w.engine.SetTimeScale(0);
    w.Step();
    // With the time scale at 0 a Step runs no fixed step, so this overlap goes unnoticed until
    // time moves again.
    b->rect.anchoredPosition = {50, 0};
    for (int i = 0; i < 5; ++i)
        w.Step();
    EXPECT_EQ(ContactLog::Take(), kNone);
    EXPECT_EQ(w.engine.time.fixedStepCount, 0);
    w.engine.SetTimeScale(1);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), kEnter);
}

// The sweep over bounds must find exactly the pairs a test of every pair finds, with one
// enter and one exit per touching spell, over many steps of boxes moving, turning and scaling.
TEST(TriggerContacts, SweepAgreesWithTestingEveryPair) {
    ContactWorld w;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> pos(-400, 400), size(5, 120), angle(0, 360), scale(0.3f, 2.0f);
    std::vector<Node*> nodes;
    // Every tenth box gets a parent that is itself a trigger box, 165 boxes in all. A child's
    // world box can change through its parent while its own rect stays the same. Every third N box
    // is solid, so pairs without a trigger occur too.
    for (int i = 0; i < 150; ++i) {
        Node* parent = i % 10 == 0 ? w.Box("P" + std::to_string(i), {pos(rng), pos(rng)}) : nullptr;
        if (parent) nodes.push_back(parent);
        nodes.push_back(
            w.Box("N" + std::to_string(i), {pos(rng), pos(rng)}, {size(rng), size(rng)}, i % 3 != 0, parent));
    }
    struct Count {
        int enters = 0, exits = 0;
    };
    std::map<std::pair<std::string, std::string>, Count> counts;
    for (int step = 0; step < 30; ++step) {
        for (Node* n : nodes) {
            if (rng() % 4 == 0) n->rect.anchoredPosition = {pos(rng), pos(rng)};
            if (rng() % 6 == 0) n->rect.localEulerAngles.z = angle(rng);
            if (rng() % 8 == 0) n->rect.localScale = {scale(rng), scale(rng), 1};
        }
        w.Step();
        for (const std::string& line : ContactLog::Take()) {
            // In "N12 enter P10/P10Tag" the spaces are at 3 and 9 and the slash at 13, which gives
            // N12, enter and P10. Node names must therefore hold no space or slash.
            auto sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
            std::string self = line.substr(0, sp1), kind = line.substr(sp1 + 1, sp2 - sp1 - 1);
            std::string other = line.substr(sp2 + 1, line.find('/') - sp2 - 1);
            Count& c = counts[{self, other}];
            (kind == "enter" ? c.enters : c.exits)++;
            // Checked after each line: enters may lead exits by one at most and never trail them,
            // so each side hears them by turns, an enter first.
            ASSERT_LE(c.exits, c.enters) << line;
            ASSERT_LE(c.enters, c.exits + 1) << line;
        }
        // Nothing moves between the step and this point, so these boxes are the ones the step
        // worked with.
        std::vector<BoxCollider2D*> all;
        std::vector<WorldBox> boxes;
        for (Node* n : nodes) {
            all.push_back(n->GetComponent<BoxCollider2D>());
            boxes.push_back(all.back()->GetWorldBox());
        }
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const bool expected =
                    (all[i]->isTrigger || all[j]->isTrigger) && BoxesOverlap(boxes[i], boxes[j]);
                ASSERT_EQ(all[i]->IsTouching(*all[j]), expected)
                    << all[i]->GetNode()->name << " " << all[j]->GetNode()->name << " step " << step;
                ASSERT_EQ(all[j]->IsTouching(*all[i]), expected);
            }
    }
    // A touching spell counts twice here, once per side, so the limit asks for more than 50
    // spells. Without it a scene with no contacts would pass.
    int spells = 0;
    for (auto& [pair, c] : counts)
        spells += c.enters;
    EXPECT_GT(spells, 100); // the scene did produce contacts
}

TEST(TriggerContacts, CopiesKeepTheColliderSettings) {
    ContactWorld w;
    Node* a = w.world->CreateChild("A");
    auto* box = a->AddComponent<BoxCollider2D>();
    box->size = {20, 30};
    box->offset = {5, 6};
    box->isTrigger = true;
    Node* copy = w.engine.Instantiate(*a, w.world);
    auto* copied = copy->GetComponent<BoxCollider2D>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->size, (Vector2{20, 30}));
    EXPECT_EQ(copied->offset, (Vector2{5, 6}));
    EXPECT_TRUE(copied->isTrigger);
    EXPECT_EQ(copied->TouchingCount(), 0u); // contacts are not copied
    w.Step();
    EXPECT_TRUE(copied->IsTouching(*box));

    const TypeInfo* info = TypeRegistry::Find("BoxCollider2D");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsA(TypeRegistry::Find<Collider2D>()));
    std::vector<std::string> fields;
    info->ForEachField([&](const FieldInfo& f) { fields.push_back(f.name); });
    // The comparison includes the order, so adding, renaming or reordering a registered field
    // fails here.
    EXPECT_EQ(fields, (std::vector<std::string>{"offset", "isTrigger", "size"}));
}

TEST(TriggerContacts, InstallingTwiceAddsOneSystem) {
    ContactWorld w; // installs once
    // A second system would send each callback twice, giving four lines instead of two.
    InstallPhysics2D(w.engine);
    w.Box("A", {0, 0});
    w.Box("B", {50, 0});
    w.Step();
    EXPECT_EQ(ContactLog::Take(), kEnter);
}

} // namespace
