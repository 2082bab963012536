/*
 * Runs the node world: it owns the root nodes, drives the lifecycle hooks of their components,
 * advances the clocks and switches screens. Step is one frame, going from fixed steps through
 * starts, updates, routines and delayed calls to late updates, then destruction and screen loads.
 * Changes in activity or enabling pass through RefreshComponent, which compares the wanted state
 * with the current one and calls the matching hooks. Structural changes mark the update order
 * dirty, and it is rebuilt when next needed. Hooks may destroy objects, so work that outlives a
 * callback is often held as ids and resolved again.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace kami {
namespace {
Engine* current = nullptr;
// Shared by all engines, so two engines never take the same structure version, even when one is
// created after another is gone.
std::atomic<std::uint64_t> lastStructureVersion{0};
} // namespace

Engine::Engine() : routines(time) {
    structureVersion = ++lastStructureVersion;
    // Engines nest: the newest becomes current, and its destructor puts the previous one back if
    // it is still current.
    previousCurrent = current;
    current = this;
    updateList.reserve(256);
    pendingStart.reserve(64);
    destroyQueue.reserve(64);
}

Engine::~Engine() {
    // Tear the world down as a screen unload would, so every component gets its hooks; the
    // routines go first, as they would with their nodes.
    shuttingDown = true;
    routines.StopEverything();
    for (auto& r : roots)
        CallDestroyHooks(r.get());
    roots.clear();
    stagedRoots.clear();
    if (current == this) current = previousCurrent;
}

void Engine::MarkOrderDirty() {
    orderDirty = true;
    structureVersion = ++lastStructureVersion;
}

Engine* Engine::Current() {
    return current;
}

void Engine::SetTimeScale(float scale) {
    // The new scale waits for the next Step, so one frame never mixes two scales. Negative values
    // are ignored.
    if (scale >= 0) pendingTimeScale = scale;
}

// ---- objects ---------------------------------------------------------------------------------

void Engine::SetWorld(Node* node, Engine* world) {
    node->engine = world;
    for (auto& c : node->children)
        SetWorld(c.get(), world);
}

Node* Engine::CreateRoot(std::string name) {
    return AttachRoot(std::make_unique<Node>(std::move(name)));
}

// Takes ownership of a parentless tree. The world is set first because OnActivityChanged treats a
// root as active only when its engine is this one, and the tree is already in roots when its hooks
// run, so Awake can find it by path.
Node* Engine::AttachRoot(std::unique_ptr<Node> tree) {
    Node* raw = tree.get();
    assert(raw->parent == nullptr);
    SetWorld(raw, this);
    roots.push_back(std::move(tree));
    MarkOrderDirty();
    OnActivityChanged(raw);
    return raw;
}

// Gives ownership back without running hooks; the tree keeps its engine pointer and activity
// flags. Returns null when the node is not a root.
std::unique_ptr<Node> Engine::DetachRoot(Node* root) {
    auto it = std::find_if(roots.begin(), roots.end(), [root](auto& u) { return u.get() == root; });
    if (it == roots.end()) return nullptr;
    std::unique_ptr<Node> self = std::move(*it);
    roots.erase(it);
    MarkOrderDirty();
    return self;
}

namespace {
// First pass of a copy: duplicates nodes and components depth first and records old id to new id
// in map. Copied fields still refer to the source's objects here, since a field may point at a
// child that has not been cloned yet.
std::unique_ptr<Node> CloneTree(const Node& src, RemapTable& map, std::vector<Component*>& clones) {
    auto copy = std::make_unique<Node>(src.name);
    copy->tag = src.tag;
    copy->rect = src.rect;
    copy->SetActive(src.ActiveSelf());
    map[src.GetInstanceId()] = copy->GetInstanceId();
    for (auto& c : src.Components()) {
        if (c->IsBeingDestroyed()) continue;
        const TypeInfo* info = c->GetTypeInfo();
        if (!info || !info->create) {
            Log::Once("clone:" + c->TypeName(), LogLevel::Error,
                      "cannot copy a component of unregistered type " + c->TypeName());
            continue;
        }
        std::unique_ptr<Component> clone = info->create();
        // The clone has no node yet, so this only stores the flag and fires no hook.
        clone->SetEnabled(c->Enabled());
        info->ForEachField([&](const FieldInfo& f) {
            // Only designer fields are carried over; the others keep what create() gave them, so
            // runtime state does not leak into the copy.
            if (!f.designer) return;
            f.type->copy(f.address(TypeInfo::Storage(clone.get())),
                         f.address(TypeInfo::Storage(const_cast<Component*>(c.get()))));
        });
        map[c->GetInstanceId()] = clone->GetInstanceId();
        clones.push_back(copy->AttachComponent(std::move(clone), info));
    }
    for (auto& child : src.Children())
        copy->AddChild(CloneTree(*child, map, clones));
    return copy;
}
} // namespace

std::unique_ptr<Node> Engine::CloneDetached(const Node& source, RemapTable* mapOut) {
    RemapTable local;
    RemapTable& map = mapOut ? *mapOut : local;
    std::vector<Component*> clones;
    auto copy = CloneTree(source, map, clones);
    // Second pass: the map is complete now, so references can be redirected. If a component with
    // id 10 was cloned as 50, the map holds 10 to 50 for a field that refers to it.
    for (Component* c : clones) {
        c->GetTypeInfo()->ForEachField([&](const FieldInfo& f) {
            if (f.designer) Remap(*f.type, f.address(TypeInfo::Storage(c)), map);
        });
    }
    return copy;
}

Node* Engine::Instantiate(const Node& source, Node* parent) {
    auto copy = CloneDetached(source);
    // Under a parent, AddChild takes the copy over; without one it becomes a root, and the hooks
    // of its active components run before this returns.
    if (parent) return parent->AddChild(std::move(copy));
    return AttachRoot(std::move(copy));
}

// Lists a node's own components before those of its children, in tree order and without regard to
// priority.
void Engine::CollectComponents(Node* node, std::vector<Component*>& out) {
    for (auto& c : node->components)
        out.push_back(c.get());
    for (auto& child : node->children)
        CollectComponents(child.get(), out);
}

// Starts the destruction of a whole subtree. Routines stop and OnDisable runs at once, but
// OnDestroy and the freeing of memory wait for FlushDestroys, so pointers held by the current
// update loop stay valid until the frame ends.
void Engine::Destroy(Node* node) {
    if (!node || node->destroying) return;
    std::vector<Component*> comps;
    CollectComponents(node, comps);
    // Every node is flagged before any hook runs, so an OnDisable that destroys this node or one
    // of its descendants again returns at the first check.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->destroying = true;
        for (auto& c : n->children)
            stack.push_back(c.get());
    }
    for (Component* c : comps) {
        c->destroying = true;
        routines.StopAll(c->GetInstanceId());
        RefreshComponent(c);
    }
    destroyQueue.push_back(node->GetInstanceId());
    MarkOrderDirty();
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroying) return;
    component->destroying = true;
    routines.StopAll(component->GetInstanceId());
    RefreshComponent(component);
    destroyQueue.push_back(component->GetInstanceId());
    MarkOrderDirty();
}

void Engine::Destroy(Node* node, float seconds) {
    if (!node) return;
    Ref<Node> ref = node;
    // The delay counts scaled game time, so it stands still at time scale 0. The node is captured
    // as a Ref and looked up when the call comes due.
    delayedCalls.push_back({node->GetInstanceId(), time.time + seconds, [this, ref] {
                                if (Node* n = ref.Get()) Destroy(n);
                            }});
}

void Engine::Invoke(Component* owner, std::function<void()> fn, float seconds) {
    if (!owner || !fn) return;
    delayedCalls.push_back({owner->GetInstanceId(), time.time + seconds, std::move(fn)});
}

void Engine::CancelInvokes(Component* owner) {
    if (!owner) return;
    ObjectId id = owner->GetInstanceId();
    // Matches by id, so this also drops delayed destroys filed under the same id.
    std::erase_if(delayedCalls, [id](const DelayedCall& c) { return c.owner == id; });
}

void Engine::RunDelayedCalls() {
    if (delayedCalls.empty()) return;
    // Calls made by a call join the list and wait for a later frame.
    const std::size_t count = delayedCalls.size();
    // Due functions are moved out before any runs, because a call may append to delayedCalls and
    // reallocate it. They run in the order they were queued, not by due time: one queued first for
    // 0.2 s precedes a later one for 0.1 s if both come due in the same frame.
    std::vector<std::function<void()>> due;
    for (std::size_t i = 0; i < count; ++i) {
        DelayedCall& c = delayedCalls[i];
        if (!c.fn) continue;
        if (!ObjectTable::Resolve(c.owner)) {
            c.fn = nullptr; // its owner is gone
        } else if (time.time + 1e-6 >= c.at) {
            due.push_back(std::move(c.fn));
            c.fn = nullptr;
        }
    }
    std::erase_if(delayedCalls, [](const DelayedCall& c) { return !c.fn; });
    for (auto& fn : due)
        fn();
}

void Engine::DontDestroyOnLoad(Node* node) {
    if (!node) return;
    // The flag goes on the root because SwitchTo decides survival root by root; the whole tree
    // containing the node is kept.
    Node* root = node->Root();
    root->persistent = true;
}

// Every component of the tree is disabled before any is destroyed, so that no component hears
// from a neighbour whose OnDestroy already ran.
void Engine::CallDestroyHooks(Node* node) {
    std::vector<Component*> comps;
    CollectComponents(node, comps);
    for (Component* c : comps)
        c->destroying = true;
    for (Component* c : comps)
        if (c->effective) {
            c->effective = false;
            c->OnDisable();
        }
    // A component that never woke gets no OnDestroy, so the hook pairs with Awake.
    for (Component* c : comps)
        if (c->awoken) c->OnDestroy();
}

// Runs the remaining hooks and frees the tree immediately. The hooks come before the erase, so
// they can still reach the parent and siblings.
void Engine::DestroyNow(Node* node) {
    std::vector<Component*> comps;
    CollectComponents(node, comps);
    for (Component* c : comps) {
        c->destroying = true;
        routines.StopAll(c->GetInstanceId());
    }
    CallDestroyHooks(node);
    if (Node* p = node->parent) {
        auto& siblings = p->children;
        // The position is looked up only after the hooks, which may have changed the list.
        auto it = std::find_if(siblings.begin(), siblings.end(), [node](auto& u) { return u.get() == node; });
        if (it != siblings.end()) siblings.erase(it);
    } else {
        auto it = std::find_if(roots.begin(), roots.end(), [node](auto& u) { return u.get() == node; });
        if (it != roots.end()) roots.erase(it);
    }
    MarkOrderDirty();
}

void Engine::FlushDestroys() {
    // Destroying may queue more (OnDestroy of one object destroys another): those are appended and
    // reached by the same walk, in the order they were asked for.
    for (std::size_t next = 0; next < destroyQueue.size(); ++next) {
        const ObjectId id = destroyQueue[next];
        Object* obj = ObjectTable::Resolve(id);
        // An id stops resolving once its object is freed. If a node is queued and then one of its
        // children, destroying the node frees both and the child's entry is skipped.
        if (!obj) continue;
        if (auto* node = dynamic_cast<Node*>(obj)) {
            DestroyNow(node);
        } else if (auto* comp = dynamic_cast<Component*>(obj)) {
            // OnDisable already ran when Destroy was called, so only OnDestroy is left.
            if (comp->awoken) comp->OnDestroy();
            auto& list = comp->node->components;
            auto it = std::find_if(list.begin(), list.end(), [comp](auto& u) { return u.get() == comp; });
            if (it != list.end()) list.erase(it);
            MarkOrderDirty();
        }
    }
    destroyQueue.clear();
}

// ---- lifecycle -------------------------------------------------------------------------------

void Engine::RefreshComponent(Component* c) {
    if (!c->node) return;
    bool nodeActive = c->node->activeInHierarchy && c->node->engine == this;
    // Enabled is not tested here, so a disabled component still wakes when its node is active.
    if (nodeActive && !c->awoken && !c->destroying) {
        c->awoken = true;
        c->Awake();
        // Awake may have deactivated the node or moved it, so its activity is read again.
        nodeActive = c->node->activeInHierarchy && c->node->engine == this;
    }
    const bool want = nodeActive && c->enabled && !c->destroying;
    if (want && !c->effective) {
        c->effective = true;
        MarkOrderDirty();
        // Keeps a component that is switched off and on before its Start from being queued twice.
        if (!c->started && !c->startQueued) {
            c->startQueued = true;
            pendingStart.push_back(c->GetInstanceId());
        }
        c->OnEnable();
    } else if (!want && c->effective) {
        c->effective = false;
        MarkOrderDirty();
        c->OnDisable();
    }
}

void Engine::OnComponentAdded(Component* c) {
    MarkOrderDirty();
    RefreshComponent(c);
}

void Engine::OnActivityChanged(Node* node) {
    // Recompute the cached activity of the subtree and collect the components of every node
    // whose activity changed.
    std::vector<Component*> changed;
    std::vector<Node*> deactivated;
    // A root has no parent to inherit from; it counts as under an active parent when it belongs to
    // this engine.
    const bool parentActive = node->parent ? node->parent->activeInHierarchy : node->engine == this;
    struct Walker {
        std::vector<Component*>& changed;
        std::vector<Node*>& deactivated;
        void Walk(Node* n, bool parentActive) {
            const bool now = parentActive && n->activeSelf;
            const bool was = n->activeInHierarchy;
            n->activeInHierarchy = now;
            // Only real changes count: setting a child active under an inactive parent leaves it
            // inactive in the hierarchy, so no hook runs for it.
            if (now != was) {
                for (auto& c : n->components)
                    changed.push_back(c.get());
                if (!now) deactivated.push_back(n);
            }
            for (auto& child : n->children)
                Walk(child.get(), now);
        }
    } walker{changed, deactivated};
    walker.Walk(node, parentActive);
    if (changed.empty()) return;
    MarkOrderDirty();

    // Lower priority goes first, and the stable sort keeps tree order among equals.
    std::stable_sort(changed.begin(), changed.end(),
                     [](const Component* a, const Component* b) { return a->priority < b->priority; });
    // Each component is looked up again by id: an earlier callback may have destroyed it.
    std::vector<ObjectId> ids;
    ids.reserve(changed.size());
    for (Component* c : changed)
        ids.push_back(c->GetInstanceId());
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(ObjectTable::Resolve(id))) RefreshComponent(c);
    // Runs after the OnDisable calls above. Routines end here because the node went inactive;
    // disabling a component alone never reaches this loop.
    for (Node* n : deactivated) {
        if (n->activeInHierarchy) continue; // re-activated by a callback meanwhile
        for (auto& c : n->components) {
            routines.StopAll(c->GetInstanceId());
            c->OnHierarchyDeactivated();
        }
    }
}

template <class Fn> void Engine::ForEachUpdating(Fn&& fn) {
    if (orderDirty) RebuildOrder();
    // Iterate by index over the list as it was at the start: components added meanwhile join
    // next frame, and destroyed ones stay allocated until the end of the frame.
    const std::size_t n = updateList.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = updateList[i];
        // Checked at the moment of the call, since an earlier component in the same pass may have
        // disabled this one. A component whose Start has not run yet is left out.
        if (c->effective && c->started) fn(c);
    }
}

// Rebuilds the flat list in tree order and then by priority, skipping inactive subtrees. The dirty
// flag lets many structural changes share one rebuild.
void Engine::RebuildOrder() {
    orderDirty = false;
    updateList.clear();
    struct Collector {
        std::vector<Component*>& out;
        void Walk(Node* n) {
            if (!n->ActiveInHierarchy()) return;
            for (auto& c : n->Components())
                if (c->IsActiveAndEnabled()) out.push_back(c.get());
            for (auto& child : n->Children())
                Walk(child.get());
        }
    } collector{updateList};
    for (auto& r : roots)
        collector.Walk(r.get());
    std::stable_sort(updateList.begin(), updateList.end(),
                     [](const Component* a, const Component* b) { return a->priority < b->priority; });
}

void Engine::RunStarts() {
    if (pendingStart.empty()) return;
    // Queued components may have been destroyed since (a screen change at the end of the last
    // frame): they are looked up by id.
    std::stable_sort(pendingStart.begin(), pendingStart.end(), [](ObjectId a, ObjectId b) {
        auto* ca = static_cast<Component*>(ObjectTable::Resolve(a));
        auto* cb = static_cast<Component*>(ObjectTable::Resolve(b));
        // An id that no longer resolves sorts as priority 0 and is skipped by the loop below.
        return (ca ? ca->priority : 0) < (cb ? cb->priority : 0);
    });
    // Start may enable more components; they are appended and started in this same pass.
    for (std::size_t i = 0; i < pendingStart.size(); ++i) {
        auto* c = static_cast<Component*>(ObjectTable::Resolve(pendingStart[i]));
        if (!c) continue;
        // Cleared even when Start is not called: a component disabled while waiting is dropped
        // here, and RefreshComponent queues it again when it is next enabled.
        c->startQueued = false;
        if (c->effective && !c->started) {
            c->started = true;
            c->Start();
        }
    }
    pendingStart.clear();
}

// ---- the frame -------------------------------------------------------------------------------

void Engine::Step(double realDt) {
    if (realDt < 0) realDt = 0;
    time.timeScale = pendingTimeScale;
    time.frameCount++;
    time.unscaledDeltaTime = static_cast<float>(realDt);
    time.unscaledTime += realDt;
    // The frame is capped before scaling: with a maximum of 0.1, a 0.5 s hitch at scale 2 advances
    // game time by 0.2 s, while unscaledTime still gains the full 0.5.
    const double scaled = std::min(realDt, static_cast<double>(time.maximumDeltaTime)) * time.timeScale;
    time.deltaTime = static_cast<float>(scaled);
    time.time += scaled;

    for (auto* s : systems)
        s->BeginFrame();

    if (time.timeScale > 0) {
        fixedAccumulator += scaled;
        int steps = 0;
        const double fixedDt = time.fixedDeltaTime;
        // Whole steps are taken and the remainder carries over: with a step of 0.02 and 0.05
        // accumulated, two steps run and 0.01 stays, if the step limit allows.
        while (fixedAccumulator + 1e-9 >= fixedDt && steps < maxFixedStepsPerFrame) {
            fixedAccumulator -= fixedDt;
            ++steps;
            time.fixedTime += fixedDt;
            time.fixedStepCount++;
            time.inFixedStep = true;
            // Starts run inside each step too, so a component enabled by the previous step is
            // started before its first FixedUpdate.
            RunStarts();
            ForEachUpdating([](Component* c) { c->FixedUpdate(); });
            for (auto* s : systems)
                s->FixedStep();
            routines.RunFixedPhase();
            time.inFixedStep = false;
        }
        // At the limit a backlog of a step or more is dropped, so a slow frame does not burden the
        // following ones with catch-up steps.
        if (steps == maxFixedStepsPerFrame && fixedAccumulator >= fixedDt) fixedAccumulator = 0;
    }

    // Catches components still waiting, for instance when this frame had no fixed step.
    RunStarts();
    for (auto* s : systems)
        s->PreUpdate();
    ForEachUpdating([](Component* c) { c->Update(); });
    routines.RunFramePhase();
    RunDelayedCalls();
    for (auto* s : systems)
        s->Animate();
    ForEachUpdating([](Component* c) { c->LateUpdate(); });

    routines.RunEndOfFrame();
    // Queued destructions finish before a load can replace the screen.
    FlushDestroys();
    ProcessLoads();
    for (auto* s : systems)
        s->EndFrame();
}

// ---- screens ---------------------------------------------------------------------------------

void Engine::LoadScreen(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    op->screen = std::move(name);
    loads.push_back(std::move(op));
}

std::shared_ptr<AsyncOperation> Engine::LoadScreenAsync(std::string name) {
    auto op = std::make_shared<AsyncOperation>();
    op->screen = std::move(name);
    // The queue and the caller share the operation, so the caller can watch its progress or hold
    // back activation.
    loads.push_back(op);
    return op;
}

// Builds and switches at once, without waiting for the end of the frame as LoadScreen does.
// Failure is told by a non-empty error text, and the present screen then stays untouched.
bool Engine::ShowScreen(const std::string& name, std::string* errorOut) {
    std::string error;
    if (!screenBuilder) error = "no screens are available";
    std::vector<std::unique_ptr<Node>> built;
    if (error.empty()) built = screenBuilder(name, error);
    if (!error.empty()) {
        LogError("screen \"" + name + "\" not loaded: " + error);
        if (errorOut) *errorOut = error;
        return false;
    }
    return SwitchTo(std::move(built), name);
}

bool Engine::SwitchTo(std::vector<std::unique_ptr<Node>> newRoots, const std::string& name) {
    // Unload every root that does not survive, then bring the new ones in together so that all
    // their Awake/OnEnable run before any Start.
    std::vector<Node*> doomed;
    // Collected first because DestroyNow erases from roots, which would upset a direct walk.
    for (auto& r : roots)
        if (!r->persistent) doomed.push_back(r.get());
    for (Node* n : doomed)
        DestroyNow(n);
    // Set after the old roots are gone and before the new ones wake, so the new screen's hooks
    // already see its name.
    currentScreen = name;
    ++screenSwitches;
    std::vector<Node*> added;
    for (auto& r : newRoots)
        added.push_back(r.get());
    for (auto& r : newRoots) {
        SetWorld(r.get(), this);
        roots.push_back(std::move(r));
    }
    // Activate as one tree: collect, then dispatch in execution order.
    std::vector<Component*> comps;
    struct Activator {
        std::vector<Component*>& out;
        void Walk(Node* n, bool parentActive) {
            // The flags are set directly instead of through OnActivityChanged, which would finish
            // one root before the next. Gathered in one list, a component of priority -10 in the
            // second root wakes before one of priority 0 in the first.
            n->activeInHierarchy = parentActive && n->ActiveSelf();
            if (n->activeInHierarchy)
                for (auto& c : n->Components())
                    out.push_back(c.get());
            for (auto& child : n->Children())
                Walk(child.get(), n->activeInHierarchy);
        }
    } activator{comps};
    for (Node* r : added)
        activator.Walk(r, true);
    std::stable_sort(comps.begin(), comps.end(),
                     [](const Component* a, const Component* b) { return a->priority < b->priority; });
    std::vector<ObjectId> ids;
    for (Component* c : comps)
        ids.push_back(c->GetInstanceId());
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(ObjectTable::Resolve(id))) RefreshComponent(c);
    MarkOrderDirty();
    return true;
}

// Works through queued loads in order. A failed one is marked done and dropped, leaving the
// present screen in place, and the next is tried. A load requested by a hook during a switch joins
// the back and is handled by this same loop.
void Engine::ProcessLoads() {
    while (!loads.empty()) {
        auto op = loads.front();
        // A screen built earlier but still held stays in stagedRoots, so it is not built again
        // each frame.
        if (!staged) {
            std::string error;
            if (screenBuilder)
                stagedRoots = screenBuilder(op->screen, error);
            else
                error = "no screens are available";
            if (!error.empty()) {
                LogError("screen \"" + op->screen + "\" not loaded: " + error);
                op->failed = true;
                op->isDone = true;
                op->progress = 1;
                stagedRoots.clear();
                loads.pop_front();
                continue;
            }
            staged = true;
            op->progress = 0.9f;
        }
        if (!op->allowSceneActivation) return; // the queue waits behind a held activation
        staged = false;
        SwitchTo(std::move(stagedRoots), op->screen);
        stagedRoots.clear();
        op->progress = 1;
        op->isDone = true;
        loads.pop_front();
    }
}

// ---- finding ---------------------------------------------------------------------------------

Node* Engine::Find(std::string_view path) const {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // For "/Hud/Score/Text" the leading slash is dropped, first is "Hud" and rest is "Score/Text".
    // Several roots may share a name, so the search goes on until one contains the rest.
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view{};
    for (auto& r : roots) {
        if (r->name != first || r->destroying) continue;
        if (rest.empty()) return r.get();
        if (Node* n = r->Find(rest)) return n;
    }
    return nullptr;
}

namespace {
// Serves both tag searches: with first set it stops at the first match in tree order, otherwise it
// appends every match to out. An inactive node cuts off its whole subtree.
void CollectTagged(Node* n, std::string_view tag, std::vector<Node*>* out, Node** first) {
    if (!n->ActiveInHierarchy()) return;
    if (n->tag == tag && !n->IsBeingDestroyed()) {
        if (first) {
            *first = n;
            return;
        }
        out->push_back(n);
    }
    for (auto& c : n->Children()) {
        CollectTagged(c.get(), tag, out, first);
        if (first && *first) return;
    }
}
} // namespace

Node* Engine::FindWithTag(std::string_view tag) const {
    Node* found = nullptr;
    for (auto& r : roots) {
        CollectTagged(r.get(), tag, nullptr, &found);
        if (found) return found;
    }
    return nullptr;
}

void Engine::FindAllWithTag(std::string_view tag, std::vector<Node*>& out) const {
    for (auto& r : roots)
        CollectTagged(r.get(), tag, &out, nullptr);
}

// ---- systems and application callbacks -------------------------------------------------------

void Engine::AddSystem(EngineSystem* s) {
    // Adding a system twice has no effect. Systems are called in the order they were added.
    if (std::find(systems.begin(), systems.end(), s) == systems.end()) systems.push_back(s);
}

void Engine::RemoveSystem(EngineSystem* s) {
    std::erase(systems, s);
}

void Engine::SendApplicationFocus(bool focused) {
    if (orderDirty) RebuildOrder();
    // A copy is walked because a handler may cause updateList to be rebuilt. Unlike the update
    // loops, this also reaches components that have not started yet.
    std::vector<Component*> list = updateList;
    for (Component* c : list)
        if (c->effective) c->OnApplicationFocus(focused);
}

void Engine::SendApplicationPause(bool paused) {
    if (orderDirty) RebuildOrder();
    std::vector<Component*> list = updateList;
    for (Component* c : list)
        if (c->effective) c->OnApplicationPause(paused);
}

} // namespace kami
