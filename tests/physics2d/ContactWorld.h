#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/physics2d/BoxCollider2D.h"
#include "platform/physics2d/TriggerContacts.h"

#include <string>
#include <vector>

// Every trigger callback of every Listener, as "receiver enter other/tag".
struct ContactLog {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::vector<std::string> Take() {
        auto lines = std::move(Lines());
        Lines().clear();
        return lines;
    }
};

class Listener : public kami::Component {
public:
    void OnTriggerEnter2D(kami::Collider2D* other) override { Write("enter", other); }
    void OnTriggerExit2D(kami::Collider2D* other) override { Write("exit", other); }

private:
    void Write(const char* what, kami::Collider2D* other) {
        ContactLog::Lines().push_back(GetNode()->name + " " + what + " " +
                                      (other ? other->GetNode()->name + "/" + other->Tag() : "null"));
    }
};

// An engine with the contact system and a screen-sized root ("World", scale 1, its centre at
// the centre of the 1080x1920 screen); boxes are placed relative to that centre.
class ContactWorld {
public:
    ContactWorld() {
        kami::InstallPhysics2D(engine);
        world = engine.CreateRoot("World");
        ContactLog::Lines().clear();
    }

    kami::Node* Box(const std::string& name, kami::Vector2 position, kami::Vector2 size = {100, 100},
                    bool trigger = true, kami::Node* parent = nullptr) {
        kami::Node* n = (parent ? parent : world)->CreateChild(name);
        n->tag = name + "Tag";
        n->rect.sizeDelta = size;
        n->rect.anchoredPosition = position;
        n->AddComponent<Listener>();
        n->AddComponent<kami::BoxCollider2D>()->isTrigger = trigger;
        return n;
    }

    // Exactly one fixed step (at time scale 1).
    void Step() { engine.Step(engine.time.fixedDeltaTime); }

    kami::Engine engine;
    kami::Node* world = nullptr;
};

using Lines = std::vector<std::string>;
