#include "platform/anim/AnimationSystem.h"

#include "platform/anim/Animator.h"

#include <memory>

namespace kami {
namespace {

// Every animator made, by id; ids of destroyed ones are dropped as they are met.
std::vector<ObjectId>& TrackedAnimators() {
    static std::vector<ObjectId> list;
    return list;
}

void Compact(std::vector<ObjectId>& list) {
    std::erase_if(list, [](ObjectId id) { return ObjectTable::Resolve(id) == nullptr; });
}

} // namespace

void AnimationSystem::Track(Animator* animator) {
    auto& list = TrackedAnimators();
    // Keep the list from growing without bound where no system runs (tools, tests).
    if (list.size() >= 1024 && list.size() == list.capacity()) Compact(list);
    list.push_back(animator->GetInstanceId());
}

void AnimationSystem::Animate() {
    auto& list = TrackedAnimators();
    Compact(list);
    const float scaled = engine.time.deltaTime;
    const float real = engine.time.unscaledDeltaTime;
    // Animators made by clip events during this pass join next frame.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        auto* a = static_cast<Animator*>(ObjectTable::Resolve(list[i]));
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
