#pragma once

#include "platform/engine/Node.h"
#include "platform/engine/RoutineScheduler.h"
#include "platform/engine/Time.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kami {

// A part of the engine that joins the frame at fixed points (input, physics, animation, UI
// events, audio, preferences). Hooks are empty by default. Drawing is not one of them: the app's
// backend presents the world between frames (see Engine).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {} // after the clocks advanced, before fixed steps (input)
    virtual void FixedStep() {}  // after FixedUpdate of each fixed step (physics, contacts)
    virtual void PreUpdate() {}  // before Update (UI event dispatch)
    virtual void Animate() {}    // after Update and routines, before LateUpdate
    virtual void EndFrame() {}   // after destroys and screen changes
};

// A background screen load. With `allowSceneActivation` false its progress stops at 0.9.
struct AsyncOperation {
    std::string screen;
    float progress = 0;
    bool isDone = false;
    bool allowSceneActivation = true;
    bool failed = false;
};

// Builds the root nodes of a screen, detached; on failure returns nothing and says why.
using ScreenBuilder =
    std::function<std::vector<std::unique_ptr<Node>>(std::string_view name, std::string& error)>;

// The world of one running game: the roots of the current screen and of the nodes that survive
// screen changes, the clock, the routines, and the frame.
//
// Frame order (Step): clocks → BeginFrame → fixed steps (FixedUpdate, FixedStep systems,
// fixed-step routines) → Start of newly enabled components → PreUpdate → Update → routines
// → Animate → LateUpdate → end-of-frame routines → destroys → screen change → EndFrame (the
// app's systems write the preferences there).
//
// Around it the app's loop (App::Tick) runs: wait until the next frame is due, measuring its
// length → OS events pumped → Step with that length → the picture of the world as that Step left
// it built and presented (so destroyed nodes and the old screen are never drawn, and what the
// events did is drawn by the frame that handled them).
class Engine final {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process's running game (the last one constructed and still alive).
    [[nodiscard]] static Engine* Current();
    // True while the engine itself is being destroyed (every component goes at once).
    [[nodiscard]] bool IsShuttingDown() const { return shuttingDown; }

    Time time;
    // Size of the window (or of the headless frame) in pixels; the root canvas scales to it.
    Vector2 screenSize{1080, 1920};
    // Pictures of the last presented frame still being rasterised for the window, left out of
    // it until they are ready (always 0 without a window). What opens onto a stage set up out of
    // sight waits for 0.
    int picturesPending = 0;
    // Takes effect from the next frame; negative values are ignored.
    void SetTimeScale(float scale);
    // At most this many fixed steps per frame; the rest of a long frame is dropped.
    static constexpr int maxFixedStepsPerFrame = 8;

    void Step(double realDeltaSeconds);

    // ---- objects
    Node* CreateRoot(std::string name);
    Node* AttachRoot(std::unique_ptr<Node> tree);
    // Copies `source` with its components under `parent` (null: as a root). Designer fields are
    // copied, runtime fields start from their defaults, references into the copied tree point at
    // the copies. An active copy gets Awake/OnEnable before this returns.
    Node* Instantiate(const Node& source, Node* parent);
    // Detached copy (not in any world), for builders and prefabs.
    [[nodiscard]] static std::unique_ptr<Node> CloneDetached(const Node& source, RemapTable* map = nullptr);
    void Destroy(Node* node);
    void Destroy(Component* component);
    // Destroys the node after `seconds` of game time. Like a delayed call, it is not cancelled
    // when the node is deactivated.
    void Destroy(Node* node, float seconds);
    // Calls `fn` after `seconds` of game time, in the routine phase, unless `owner` (a component)
    // is destroyed first; deactivating the owner does not cancel it.
    void Invoke(Component* owner, std::function<void()> fn, float seconds);
    void CancelInvokes(Component* owner);
    void DontDestroyOnLoad(Node* node);
    [[nodiscard]] const std::vector<std::unique_ptr<Node>>& Roots() const { return roots; }

    // ---- finding
    // "/Root/Child/Grandchild", any activity.
    [[nodiscard]] Node* Find(std::string_view path) const;
    [[nodiscard]] Node* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<Node*>& out) const;
    template <class T> [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
        for (auto& r : roots)
            if (auto* c = r->GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }

    // ---- screens
    void SetScreenBuilder(ScreenBuilder builder) { screenBuilder = std::move(builder); }
    // Replaces the current screen at the end of this frame.
    void LoadScreen(std::string name);
    std::shared_ptr<AsyncOperation> LoadScreenAsync(std::string name);
    [[nodiscard]] const std::string& CurrentScreen() const { return currentScreen; }
    // How many screens were switched in so far (a screen loaded again counts again).
    [[nodiscard]] std::int64_t ScreenSwitches() const { return screenSwitches; }
    // Builds and shows a screen now (start-up, tests): the same as a load at the end of a frame.
    bool ShowScreen(const std::string& name, std::string* error = nullptr);

    // ---- systems and routines
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);
    // The engine's own system of type T (made with T(Engine&) on first call), living and dying
    // with the engine.
    template <class T> T& EnsureSystem() {
        for (auto& s : ownedSystems)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        auto made = std::make_unique<T>(*this);
        T& ref = *made;
        AddSystem(made.get());
        ownedSystems.push_back(std::move(made));
        return ref;
    }
    [[nodiscard]] RoutineScheduler& Routines() { return routines; }

    // ---- for nodes and components
    void OnActivityChanged(Node* node);
    void RefreshComponent(Component* component);
    void OnComponentAdded(Component* component);
    void MarkOrderDirty();
    // Changes whenever a node or component joins or leaves the world, moves in the tree or among
    // its siblings, or starts or stops being active and enabled: a system that keeps components
    // of the world in tree order rebuilds its list when this differs from what it was. Versions
    // are never repeated within the process, by this engine or another, so a version remembered
    // from a world that has gone never matches a live one.
    [[nodiscard]] std::uint64_t StructureVersion() const { return structureVersion; }
    // Takes a root out of the world without any lifecycle call (it is about to be re-attached).
    [[nodiscard]] std::unique_ptr<Node> DetachRoot(Node* root);
    [[nodiscard]] std::size_t UpdateListSize() const { return updateList.size(); }

    // Callbacks of the application (window focus, background).
    void SendApplicationFocus(bool focused);
    void SendApplicationPause(bool paused);

private:
    void SetWorld(Node* node, Engine* world);
    void RebuildOrder();
    void RunStarts();
    void FlushDestroys();
    void ProcessLoads();
    bool SwitchTo(std::vector<std::unique_ptr<Node>> newRoots, const std::string& name);
    void DestroyNow(Node* node);
    void CallDestroyHooks(Node* node);
    void CollectComponents(Node* node, std::vector<Component*>& out);
    template <class Fn> void ForEachUpdating(Fn&& fn);

    std::vector<std::unique_ptr<Node>> roots;
    RoutineScheduler routines;
    std::vector<Component*> updateList;
    std::vector<ObjectId> pendingStart;
    std::vector<ObjectId> destroyQueue;
    struct DelayedCall {
        ObjectId owner;
        double at;
        std::function<void()> fn;
    };
    std::vector<DelayedCall> delayedCalls;
    void RunDelayedCalls();
    std::vector<EngineSystem*> systems;
    std::vector<std::unique_ptr<EngineSystem>> ownedSystems;
    std::deque<std::shared_ptr<AsyncOperation>> loads;
    std::vector<std::unique_ptr<Node>> stagedRoots;
    bool staged = false;
    ScreenBuilder screenBuilder;
    std::string currentScreen;
    std::int64_t screenSwitches = 0;
    float pendingTimeScale = 1;
    double fixedAccumulator = 0;
    bool orderDirty = true;
    std::uint64_t structureVersion = 0;
    bool shuttingDown = false;
    Engine* previousCurrent = nullptr;
};

} // namespace kami
