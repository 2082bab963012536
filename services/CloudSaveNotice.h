#pragma once

#include "core/NoticeStrip.h"
#include "platform/engine/Component.h"

#include <string>

namespace kami {
class Text;
}

// A strip that tells the player, for a few seconds, that a cloud save request of theirs failed
// (signing in, reading or writing the cloud copy) and that nothing was changed. It takes no taps.
class CloudSaveNotice final : public kami::Component {
public:
    kami::Ref<kami::Node> box;     // shown while the notice is up
    kami::Ref<kami::Text> message; // the notice's text
    float holdSeconds = 5;         // how long it stays

    void Start() override;
    void Update() override;

    // The notice for the current language and the last failure.
    [[nodiscard]] static std::string Message();

private:
    int seen = 0;
    NoticeStrip strip;
};
