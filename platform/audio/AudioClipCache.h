#pragma once

#include "platform/audio/AudioClip.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kami {

// Decodes each sound file once. A clip stays cached while anything still holds it, so a screen that
// returns to the same music does not decode it again, yet a file nobody plays does not pin memory.
// Files that fail to load are remembered too, so a broken reference is reported once, not on every
// request. Safe to use from a background loading thread.
class AudioClipCache final {
public:
    [[nodiscard]] std::shared_ptr<const AudioClip> Load(const std::string& path);
    // Forgets failures and dropped clips (after content on disk changed).
    void Clear();

private:
    struct Entry {
        std::weak_ptr<const AudioClip> clip;
        bool failed = false;
    };
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;
};

} // namespace kami
