#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/content/Assets.h"

namespace kami {
namespace {
AudioSystem* current = nullptr;
}

AudioSystem::AudioSystem(Engine& e, bool withDevice) : engine(e) {
    if (withDevice) output = std::make_unique<AudioDevice>(mixer);
    else output = std::make_unique<HeadlessAudio>(mixer);
    previous = current;
    current = this;
    engine.AddSystem(this);
    RegisterAssetKinds();
}

AudioSystem::~AudioSystem() {
    engine.RemoveSystem(this);
    if (current == this) current = previous;
}

AudioSystem* AudioSystem::Current() { return current; }

void AudioSystem::EndFrame() { output->Advance(engine.time.unscaledDeltaTime); }

void AudioSystem::RegisterAssetKinds() {
    if (Assets::HasLoader("clip")) return;
    Assets::RegisterLoader("clip", [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<Asset> {
        auto asset = std::make_shared<AudioClipAsset>();
        asset->clip = AudioClip::Load(file.string());
        if (!asset->clip) {
            error = "cannot decode the sound " + file.filename().string();
            return nullptr;
        }
        return asset;
    });
}

} // namespace kami
