#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

#include <cstdint>
#include <vector>

namespace kami {

class Animator;

// Advances every active, enabled animator of one engine in the frame's Animate phase (after
// Update and routines, before LateUpdate): by scaled time, or by real time for animators whose
// update mode is UnscaledTime. Animators advance in the order they were created.
class AnimationSystem final : public EngineSystem {
public:
    explicit AnimationSystem(Engine& engine) : engine(engine) {}
    void Animate() override;

    // Called by every animator when it is made; the list forgets it once it is destroyed.
    static void Track(Animator* animator);

private:
    // An animator of the list as the world stood at `seenVersion`: reached without a look-up
    // while it is in the world, passed over while it is outside (it cannot come in without the
    // world's tree changing), looked up by its id otherwise.
    struct Seen {
        ObjectId id;
        Animator* animator;
        enum class Kind : unsigned char { InWorld, Outside, LookUp } kind;
    };

    Engine& engine;
    std::vector<Seen> seen;
    std::uint64_t seenVersion = 0;
    std::uint64_t seenListChanges = 0;
};

// Installs the animation system on `engine` (once; repeating it is harmless). The system lives
// for the rest of the process.
void InstallAnimation(Engine& engine);

} // namespace kami
