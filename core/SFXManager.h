#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include <memory>

namespace kami {
class AudioSource;
struct AudioClipAsset;
} // namespace kami

// The sound-effect player: four channels over which short clips play once, by name or as a
// clip the caller gives.
class SFXManager final : public kami::Component {
public:
    KAMI_ENUM(SFXName, None = 0, Reward = 1, NewClue = 2, AddToBag = 3, LevelEnd = 4, WrongMove = 5,
              KamishiabaiClick = 6, Swoosh = 7);

    // The channels; `aS` is the main one. Unset channels are taken from the node's audio sources
    // in order (made when there are fewer than four).
    kami::Ref<kami::AudioSource> aS, aS2, aS3, aS4;
    static inline kami::Ref<SFXManager> instance;
    std::shared_ptr<kami::AudioClipAsset> rewardClip, newClueClip, addToBagClip, lvlCompleteClip,
        wrongMoveClip, kamishibaiClick, swooshSound;
    SFXName currentSFX = SFXName::None;
    kami::Ref<kami::AudioSource> currentAs;

    void PlaySFX(SFXName sfxName, float pitch);
    void PlaySFX(const std::shared_ptr<kami::AudioClipAsset>& clip, float pitch);
    // False when a channel is missing; else whether the current, main or second channel plays.
    [[nodiscard]] bool isPlaying() const;

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    [[nodiscard]] const std::shared_ptr<kami::AudioClipAsset>& ClipOf(SFXName name) const;
    bool firstEnable = true;
};
