#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"
#include "platform/engine/Node.h"

#include <memory>

namespace kami {
namespace {

// Every animator made, by id; ids of destroyed ones are dropped as they are met.
std::vector<ObjectId>& TrackedAnimators() {
    static std::vector<ObjectId> list;
    return list;
}
// Counts the changes to that list.
std::uint64_t listChanges = 0;

void Compact(std::vector<ObjectId>& list) {
    std::erase_if(list, [](ObjectId id) { return ObjectTable::Resolve(id) == nullptr; });
    ++listChanges;
}

bool IsRootOf(const Engine& engine, const Node* root) {
    for (auto& r : engine.Roots())
        if (r.get() == root) return true;
    return false;
}

} // namespace

void AnimationSystem::Track(Animator* animator) {
    auto& list = TrackedAnimators();
    // Keep the list from growing without bound where no system runs (tools, tests).
    if (list.size() >= 1024 && list.size() == list.capacity()) Compact(list);
    list.push_back(animator->GetInstanceId());
    ++listChanges;
}

void AnimationSystem::Animate() {
    auto& list = TrackedAnimators();
    if (engine.StructureVersion() != seenVersion || listChanges != seenListChanges) {
        Compact(list);
        seen.clear();
        for (ObjectId id : list) {
            auto* a = static_cast<Animator*>(ObjectTable::Resolve(id));
            const Node* node = a ? a->GetNode() : nullptr;
            Seen::Kind kind = Seen::Kind::Outside;
            if (node && node->GetEngine() == &engine)
                kind = IsRootOf(engine, node->Root()) ? Seen::Kind::InWorld : Seen::Kind::LookUp;
            seen.push_back({id, a, kind});
        }
        seenVersion = engine.StructureVersion();
        seenListChanges = listChanges;
    }
    const float scaled = engine.time.deltaTime;
    const float real = engine.time.unscaledDeltaTime;
    // Animators made by clip events during this pass join next frame.
    const std::size_t n = seen.size();
    for (std::size_t i = 0; i < n; ++i) {
        Animator* a = nullptr;
        // A clip event that changed the world's tree may have taken any animator with it: from
        // there on, each is looked up.
        if (engine.StructureVersion() == seenVersion && seen[i].kind != Seen::Kind::LookUp) {
            if (seen[i].kind == Seen::Kind::Outside) continue;
            a = seen[i].animator;
        } else {
            a = static_cast<Animator*>(ObjectTable::Resolve(seen[i].id));
        }
        if (!a || !a->IsActiveAndEnabled()) continue;
        Node* node = a->GetNode();
        if (!node || node->GetEngine() != &engine) continue;
        a->Tick(a->updateMode == AnimatorUpdateMode::UnscaledTime ? real : scaled);
    }
}

void InstallAnimation(Engine& engine) {
    (void)engine.EnsureSystem<AnimationSystem>();
}

} // namespace kami
