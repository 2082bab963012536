/*
 * Plays short effects over four audio channels, by name or as a given clip. Awake makes sure every
 * channel is set, and the first OnEnable points currentAs at the main one. Playing by name picks a
 * channel from what is sounding and at which pitch, then puts currentAs back on the main channel,
 * which is where the clip overload plays. LateUpdate returns an idle main channel to pitch 1.
 */
#include "core/SFXManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

#include <vector>

using kami::AudioSource;

void SFXManager::Awake() {
    instance = this;
    std::vector<AudioSource*> own;
    GetNode()->GetComponentsInChildren<AudioSource>(own, true);
    std::size_t next = 0;
    for (kami::Ref<AudioSource>* channel : {&aS, &aS2, &aS3, &aS4}) {
        if (*channel) continue;
        // Sources already assigned to a channel are skipped, so no two channels filled here share
        // one. With sources A and B and aS2 preset to A, aS gets B, and aS3 and aS4 get new
        // sources.
        while (next < own.size() && (own[next] == aS.Get() || own[next] == aS2.Get() ||
                                     own[next] == aS3.Get() || own[next] == aS4.Get()))
            ++next;
        *channel = next < own.size() ? own[next++] : GetNode()->AddComponent<AudioSource>();
    }
}

void SFXManager::OnEnable() {
    if (!firstEnable) return;
    firstEnable = false;
    currentAs = aS;
}

const std::shared_ptr<kami::AudioClipAsset>& SFXManager::ClipOf(SFXName name) const {
    // The result is a reference, so the empty clip has to outlive the call.
    static const std::shared_ptr<kami::AudioClipAsset> none;
    switch (name) {
    case SFXName::Reward:
        return rewardClip;
    case SFXName::NewClue:
        return newClueClip;
    case SFXName::AddToBag:
        return addToBagClip;
    case SFXName::LevelEnd:
        return lvlCompleteClip;
    case SFXName::WrongMove:
        return wrongMoveClip;
    case SFXName::KamishiabaiClick:
        return kamishibaiClick;
    case SFXName::Swoosh:
        return swooshSound;
    default:
        return none;
    }
}

void SFXManager::PlaySFX(SFXName sfxName, float pitch) {
    AudioSource* main = aS.Get();
    if (!main) return;
    // Repeating the same effect at the same pitch is dropped while the main channel sounds.
    if (main->isPlaying() && currentSFX == sfxName && main->pitch == pitch) return;

    AudioSource* chosen = nullptr;
    if (!main->isPlaying() || main->pitch == pitch) {
        chosen = main;
    } else {
        // The main channel plays at another pitch: spread the effect over the other three.
        if (aS2 && (pitch == 1.0f || !aS2->isPlaying())) chosen = aS2.Get();
        // This choice overrides aS2: with the main channel sounding at 1.0 and a request at 1.2,
        // an idle aS4 takes the effect even if aS2 is idle too. aS3 is considered only when aS4 is
        // missing or busy.
        if (aS4 && !aS4->isPlaying()) {
            chosen = aS4.Get();
        } else if (aS3 && aS3->volume == 1.0f && aS3->pitch == pitch) {
            chosen = aS3.Get();
            chosen->volume = 1;
        }
        // No side channel qualified, so the main one takes the effect although it is still
        // sounding at another pitch.
        if (!chosen) chosen = main;
    }
    currentSFX = sfxName;
    chosen->pitch = pitch;
    if (sfxName != SFXName::None) chosen->PlayOneShot(ClipOf(sfxName));
    // Forgetting the click lets quick repeated clicks each sound instead of being dropped as
    // repeats.
    if (sfxName == SFXName::KamishiabaiClick) currentSFX = SFXName::None;
    currentAs = aS;
}

void SFXManager::PlaySFX(const std::shared_ptr<kami::AudioClipAsset>& clip, float pitch) {
    AudioSource* channel = currentAs.Get();
    if (!channel) return;
    channel->pitch = pitch;
    channel->PlayOneShot(clip);
}

bool SFXManager::isPlaying() const {
    if (!currentAs || !aS || !aS2) return false;
    return currentAs->isPlaying() || aS->isPlaying() || aS2->isPlaying();
}

// After all other per-frame work: a main channel left at another pitch by an effect that ended
// plays the next one at its normal pitch again.
void SFXManager::LateUpdate() {
    if (AudioSource* main = aS.Get())
        if (!main->isPlaying() && main->pitch != 1.0f) main->pitch = 1.0f;
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<SFXManager::SFXName>("SFXManager.SFXName");
    kami::Register<SFXManager>("SFXManager")
        .KAMI_FIELD(aS)
        .KAMI_FIELD(aS2)
        .KAMI_FIELD(aS3)
        .KAMI_FIELD(aS4)
        .KAMI_FIELD(rewardClip)
        .KAMI_FIELD(newClueClip)
        .KAMI_FIELD(addToBagClip)
        .KAMI_FIELD(lvlCompleteClip)
        .KAMI_FIELD(wrongMoveClip)
        .KAMI_FIELD(kamishibaiClick)
        .KAMI_FIELD(swooshSound)
        .KAMI_RUNTIME(currentSFX)
        .KAMI_RUNTIME(currentAs)
        .KAMI_STATIC(instance);
}
