/*
 * Declares a component that turns an animation event into a named effect or one of two clips.
 */
#pragma once

#include "core/SFXManager.h"
#include "platform/engine/Component.h"

#include <memory>

namespace kami {
class Animator;
}

// Plays an effect when an animation reaches a marked frame (an animation event).
class PlayAudio final : public kami::Component {
public:
    SFXManager::SFXName sfxName = SFXManager::SFXName::None;
    kami::Ref<kami::Animator> anim;
    std::shared_ptr<kami::AudioClipAsset> audioClip, audioClip2;
    bool nextAudioOnReverse = true;
    float pitch = 1;
    bool dontWait = false;
    int playCount = 0;
    // The clip picked last; it stands in when audioClip2 is empty, so the second play repeats the
    // first.
    std::shared_ptr<kami::AudioClipAsset> currentClip;

    void PlayCertainAudio();
    void OnEnable() override;

private:
    [[nodiscard]] bool PlaysBackwards() const;
    bool lookedUp = false;
};
