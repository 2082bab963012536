#include "platform/audio/AudioClipCache.h"

namespace kami {

std::shared_ptr<const AudioClip> AudioClipCache::Load(const std::string& path) {
    std::lock_guard lock(mutex);
    Entry& entry = entries[path];
    if (entry.failed) return nullptr;
    if (auto clip = entry.clip.lock()) return clip;
    // Decoding under the lock keeps two loaders of the same file from decoding it twice.
    auto clip = AudioClip::Load(path);
    entry.clip = clip;
    entry.failed = clip == nullptr;
    return clip;
}

void AudioClipCache::Clear() {
    std::lock_guard lock(mutex);
    entries.clear();
}

} // namespace kami
