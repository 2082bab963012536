#pragma once

#include "platform/anim/AnimationLoader.h"
#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A picture stand-in: the sprite kind belongs to the renderer, which these tests do not link.
struct TestSprite final : kami::Asset {
    static constexpr const char* AssetKind = "sprite";
};

// Fields of every animatable kind, and methods clip events can call.
class Probe : public kami::Component {
public:
    float value = 0;
    int count = 0;
    bool flag = false;
    kami::Vector2 offset;
    kami::Color color{1, 1, 1, 1};
    std::shared_ptr<TestSprite> sprite;

    std::vector<std::string> calls;
    void Hit(int n) { calls.push_back("Hit(" + std::to_string(n) + ")"); }
    void Ping() { calls.push_back("Ping"); }
    void Say(std::string s) { calls.push_back("Say(" + s + ")"); }
    // Deactivates its own node from inside a clip event.
    void Leave() {
        calls.push_back("Leave");
        GetNode()->SetActive(false);
    }
    // Replaces the whole screen at once from inside a clip event (every node of it goes now).
    void Wipe() {
        calls.push_back("Wipe");
        GetNode()->GetEngine()->ShowScreen("Empty");
    }
};

// Another receiver type on the same node.
class OtherProbe final : public kami::Component {
public:
    std::vector<std::string> calls;
    void Ping() { calls.push_back("Ping"); }
};

// Runs test code inside the frame's Update and LateUpdate.
class Driver final : public kami::Component {
public:
    std::function<void()> onUpdate, onLateUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

// Content root of the fixtures (tests/fixtures/anim).
std::string FixtureRoot();
// Parses a controller and fails the test with the loader's message if it does not load.
std::shared_ptr<kami::AnimatorController> ParseOrFail(const std::string& yaml);
// Collects the warnings and errors logged while it lives (quietly), for tests that provoke them.
class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    [[nodiscard]] std::vector<std::string> Take();
};
