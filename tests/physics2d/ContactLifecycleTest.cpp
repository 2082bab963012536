#include "tests/physics2d/ContactWorld.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kami;

namespace {

const Lines kEnter{"A enter B/BTag", "B enter A/ATag"};
const Lines kExit{"A exit B/BTag", "B exit A/ATag"};
const Lines kNone{};
// When a collider leaves, its own side hears the exit first.
const Lines kBLeft{"B exit A/ATag", "A exit B/BTag"};

struct Ending {
    const char* name;
    std::function<void(ContactWorld&, Node& b)> end;
    Lines atOnce;                         // callbacks inside the call that ends the contact
    std::function<void(Node& b)> restore; // none: B cannot come back
};

// A collider that stops taking part ends each of its contacts once, at once, while both sides
// can still be read; coming back while still overlapping is a new contact.
TEST(ContactLifecycle, LeavingTheWorldEndsContactsOnce) {
    const std::vector<Ending> endings = {
        {"deactivate", [](ContactWorld&, Node& b) { b.SetActive(false); }, kBLeft,
         [](Node& b) { b.SetActive(true); }},
        {"deactivate the parent", [](ContactWorld&, Node& b) { b.Parent()->SetActive(false); }, kBLeft,
         [](Node& b) { b.Parent()->SetActive(true); }},
        {"disable the collider",
         [](ContactWorld&, Node& b) { b.GetComponent<BoxCollider2D>()->SetEnabled(false); }, kBLeft,
         [](Node& b) { b.GetComponent<BoxCollider2D>()->SetEnabled(true); }},
        // The destroyed node's own components hear nothing more; the other side does.
        {"destroy the node", [](ContactWorld& w, Node& b) { w.engine.Destroy(&b); }, Lines{"A exit B/BTag"},
         nullptr},
        {"destroy the parent", [](ContactWorld& w, Node& b) { w.engine.Destroy(b.Parent()); },
         Lines{"A exit B/BTag"}, nullptr},
        {"destroy the collider",
         [](ContactWorld& w, Node& b) { w.engine.Destroy(b.GetComponent<BoxCollider2D>()); }, kBLeft,
         nullptr},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        ContactWorld w;
        Node* a = w.Box("A", {0, 0});
        Node* holder = w.world->CreateChild("Holder");
        holder->rect.sizeDelta = {0, 0};
        Node* b = w.Box("B", {50, 0}, {100, 100}, true, holder);
        w.Step();
        ASSERT_EQ(ContactLog::Take(), kEnter);
        auto* aBox = a->GetComponent<BoxCollider2D>();

        e.end(w, *b);
        EXPECT_EQ(ContactLog::Take(), e.atOnce);
        EXPECT_EQ(aBox->TouchingCount(), 0u);
        for (int i = 0; i < 3; ++i)
            w.Step(); // the end of the frame frees what was destroyed
        EXPECT_EQ(ContactLog::Take(), kNone);
        EXPECT_EQ(aBox->TouchingCount(), 0u);

        if (e.restore) {
            e.restore(*b);
            EXPECT_EQ(ContactLog::Take(), kNone); // enters come from a step
            w.Step();
            EXPECT_EQ(ContactLog::Take(), kEnter);
        }
    }
}

TEST(ContactLifecycle, DisablingWhileTimeStandsStillEndsTheContact) {
    ContactWorld w;
    w.Box("A", {0, 0});
    Node* b = w.Box("B", {50, 0});
    w.Step();
    ASSERT_EQ(ContactLog::Take(), kEnter);
    w.engine.SetTimeScale(0);
    w.Step();
    b->SetActive(false);
    EXPECT_EQ(ContactLog::Take(), kBLeft);
    b->SetActive(true);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), kNone);
}

// A component that hides what it touches, as a drop on a target hides the target.
struct HideOnEnter : Component {
    void OnTriggerEnter2D(Collider2D* other) override { other->GetNode()->SetActive(false); }
};

TEST(ContactLifecycle, CallbacksThatEndContactsKeepTheBookkeeping) {
    {
        SCOPED_TRACE("hiding the partner inside the enter ends that pair once");
        ContactWorld w;
        w.Box("A", {0, 0})->AddComponent<HideOnEnter>();
        w.Box("B", {300, 0})->rect.anchoredPosition = {50, 0};
        w.Step();
        // B hides while its enter is being sent: B's side still hears the enter, then both the exit.
        EXPECT_EQ(ContactLog::Take(),
                  (Lines{"A enter B/BTag", "B enter A/ATag", "A exit B/BTag", "B exit A/ATag"}));
        w.Step();
        EXPECT_EQ(ContactLog::Take(), kNone);
    }
    {
        // A meets B and C in one step; A's enter with B hides C before C's pair is told: that
        // pair never began for anyone, so it has no exit either.
        SCOPED_TRACE("a pair ended before its enter is never reported");
        ContactWorld w;
        Node* a = w.Box("A", {0, 0});
        w.Box("B", {40, 0});
        Node* c = w.Box("C", {-40, 0});
        struct HideC : Component {
            Ref<Node> c;
            void OnTriggerEnter2D(Collider2D* other) override {
                if (other->CompareTag("BTag") && c) c->SetActive(false);
            }
        };
        a->AddComponent<HideC>()->c = c;
        w.Step();
        EXPECT_EQ(ContactLog::Take(), kEnter);
        c->SetActive(true);
        w.Step();
        EXPECT_EQ(ContactLog::Take(),
                  (Lines{"A enter C/CTag", "C enter A/ATag", "B enter C/CTag", "C enter B/BTag"}));
    }
}

TEST(ContactLifecycle, DestroyingInsideACallbackLeavesNothingDangling) {
    ContactWorld w;
    Node* a = w.Box("A", {0, 0});
    Node* b = w.Box("B", {300, 0});
    struct DestroyOther : Component {
        void OnTriggerEnter2D(Collider2D* other) override { GetEngine().Destroy(other->GetNode()); }
    };
    a->AddComponent<DestroyOther>();
    b->rect.anchoredPosition = {50, 0};
    w.Step();
    EXPECT_EQ(ContactLog::Take(), (Lines{"A enter B/BTag", "A exit B/BTag"}));
    EXPECT_EQ(w.engine.Find("/World/B"), nullptr);
    w.Step();
    EXPECT_EQ(ContactLog::Take(), kNone);
    EXPECT_EQ(a->GetComponent<BoxCollider2D>()->TouchingCount(), 0u);
}

// A node that survives screen changes hears the screen's colliders go; the unloaded screen
// hears nothing, and tearing the whole world down tells no one.
TEST(ContactLifecycle, ScreenChangeAndTeardown) {
    {
        ContactWorld w;
        Node* keeper = w.Box("Keeper", {0, 0});
        w.engine.DontDestroyOnLoad(keeper); // its root, "World", survives
        w.engine.SetScreenBuilder([](std::string_view name, std::string&) {
            std::vector<std::unique_ptr<Node>> roots;
            auto root = std::make_unique<Node>(std::string(name));
            Node* target = root->CreateChild("Target");
            target->tag = "object";
            target->AddComponent<Listener>();
            target->AddComponent<BoxCollider2D>()->isTrigger = true;
            roots.push_back(std::move(root));
            return roots;
        });
        ASSERT_TRUE(w.engine.ShowScreen("One"));
        w.Step();
        EXPECT_EQ(ContactLog::Take(), (Lines{"Keeper enter Target/object", "Target enter Keeper/KeeperTag"}));
        w.engine.LoadScreen("Two");
        w.Step();
        EXPECT_EQ(ContactLog::Take(), (Lines{"Keeper exit Target/object"}));
        w.Step();
        EXPECT_EQ(ContactLog::Take(), (Lines{"Keeper enter Target/object", "Target enter Keeper/KeeperTag"}));
    }
    EXPECT_EQ(ContactLog::Take(), kNone);
}

} // namespace
