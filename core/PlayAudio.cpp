/*
 * Plays a sound when PlayCertainAudio is called, in one of two ways chosen by dontWait: a named
 * effect tied to the animation's direction, or a pair of clips taken in turn.
 */
#include "core/PlayAudio.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"

void PlayAudio::OnEnable() {
    if (lookedUp) return;
    lookedUp = true;
    if (!anim) anim = GetComponent<kami::Animator>();
}

bool PlayAudio::PlaysBackwards() const {
    return anim && anim->GetCurrentAnimatorStateInfo(0).speed < 0;
}

void PlayAudio::PlayCertainAudio() {
    SFXManager* sfx = SFXManager::instance.Get();
    if (!sfx) {
        kami::LogError("No SFX Manager created");
        return;
    }
    if (!dontWait) {
        // Played on the way back only: the forward run of such an animation is silent.
        if (!anim || PlaysBackwards()) sfx->PlaySFX(sfxName, 1);
        return;
    }
    // playCount alternates: at 0 the first clip plays and the count becomes 1, at 1 the second
    // plays and it returns to 0. With nextAudioOnReverse the direction picks instead. Without a
    // second clip, currentClip still holds the last one played.
    const int n = nextAudioOnReverse ? (PlaysBackwards() ? 1 : 0) : playCount;
    playCount = n + 1;
    std::shared_ptr<kami::AudioClipAsset> clip;
    if (n + 1 > 1) {
        if (audioClip2) currentClip = audioClip2;
        clip = currentClip;
        playCount = 0;
    } else {
        clip = audioClip;
        currentClip = audioClip;
    }
    sfx->PlaySFX(clip, pitch);
}

KAMI_REGISTER_TYPES {
    kami::Register<PlayAudio>("PlayAudio")
        .KAMI_FIELD(sfxName)
        .KAMI_FIELD(anim)
        .KAMI_FIELD(audioClip)
        .KAMI_FIELD(audioClip2)
        .KAMI_FIELD(nextAudioOnReverse)
        .KAMI_FIELD(pitch)
        .KAMI_FIELD(dontWait)
        .KAMI_RUNTIME(playCount)
        .KAMI_METHOD(PlayCertainAudio);
}
