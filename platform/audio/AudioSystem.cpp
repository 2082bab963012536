/*
 * Ties a mixer and its output to the engine's frame loop, passing the frame's unscaled time to the
 * output at the end of each frame. The newest system becomes the current one, which sources look
 * up in Awake. Clip assets are registered here by path and signature alone.
 */
#include "platform/audio/AudioSystem.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/content/Assets.h"

#include <fstream>

namespace kami {
namespace {
// Systems nest through `previous`: with A made and then B, Current() is B, and destroying B brings
// A back.
AudioSystem* current = nullptr;
}

AudioSystem::AudioSystem(Engine& e, bool withDevice) : engine(e) {
    if (withDevice)
        output = std::make_unique<AudioDevice>(mixer);
    else
        output = std::make_unique<HeadlessAudio>(mixer);
    previous = current;
    current = this;
    engine.AddSystem(this);
    RegisterAssetKinds();
}

AudioSystem::~AudioSystem() {
    engine.RemoveSystem(this);
    if (current == this) current = previous;
}

AudioSystem* AudioSystem::Current() {
    return current;
}

void AudioSystem::EndFrame() {
    output->Advance(engine.time.unscaledDeltaTime);
}

void AudioSystem::RegisterAssetKinds() {
    if (Assets::HasLoader("clip")) return;
    Assets::RegisterLoader(
        "clip", [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<Asset> {
            // Only the kind of file is checked here; the sound itself is decoded when first played.
            std::ifstream in(file, std::ios::binary);
            char magic[4] = {};
            in.read(magic, 4);
            // Built from the bytes actually read, so a file that is missing or shorter than four
            // bytes gives a shorter string and is refused below.
            const std::string head(magic, static_cast<std::size_t>(in.gcount()));
            if (head != "OggS" && head != "RIFF") {
                error = "the sound " + file.filename().string() + " is neither OGG nor WAV";
                return nullptr;
            }
            auto asset = std::make_shared<AudioClipAsset>();
            asset->file = file.string();
            return asset;
        });
}

} // namespace kami
