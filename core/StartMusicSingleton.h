#pragma once

#include "platform/engine/Component.h"

namespace kami {
class AudioSource;
}

// The start music: begins on the first screen and lives on into the game screen until the
// game's own music takes over.
class StartMusicSingleton final : public kami::Component {
public:
    kami::Ref<kami::AudioSource> aS;
    static inline kami::Ref<StartMusicSingleton> instance;

    // One fade step: while it plays with volume above 0 the volume drops by twice the frame time;
    // otherwise it is stopped and muted for good.
    void FadeOut();
    void OnEnable() override;

private:
    bool firstEnable = true;
};
