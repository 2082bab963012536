#pragma once

#include "platform/engine/Engine.h"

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
    Engine& engine;
};

// Installs the animation system on `engine` (once; repeating it is harmless). The system lives
// for the rest of the process.
void InstallAnimation(Engine& engine);

} // namespace kami
