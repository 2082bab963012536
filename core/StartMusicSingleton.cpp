/*
 * Keeps the start music's node alive across scene loads, publishes it through a static reference
 * and lowers its volume step by step.
 */
#include "core/StartMusicSingleton.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"

void StartMusicSingleton::OnEnable() {
    if (!firstEnable) return;
    firstEnable = false;
    GetEngine().DontDestroyOnLoad(GetNode());
    instance = this;
    if (!aS) aS = GetComponent<kami::AudioSource>();
}

void StartMusicSingleton::FadeOut() {
    kami::AudioSource* source = aS.Get();
    if (!source) return;
    if (source->isPlaying() && source->volume > 0) {
        // Called every frame, this takes a volume of 1 to silence in about half a second.
        source->volume -= 2 * GetEngine().time.deltaTime;
    } else {
        source->Stop();
        source->mute = true;
    }
}

KAMI_REGISTER_TYPES {
    kami::Register<StartMusicSingleton>("StartMusicSingleton").KAMI_FIELD(aS).KAMI_STATIC(instance);
}
