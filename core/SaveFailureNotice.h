#pragma once

#include "core/NoticeStrip.h"
#include "platform/engine/Component.h"

#include <string>

namespace kami {
class Text;
}

// A small strip that tells the player, once per run, that progress could not be saved and why.
// It watches the save service and shows itself for a few seconds after the first failed save;
// it takes no taps and asks nothing, so play goes on underneath while the saves keep retrying.
class SaveFailureNotice final : public kami::Component {
public:
    kami::Ref<kami::Node> box;     // shown while the notice is up
    kami::Ref<kami::Text> message; // the notice's text
    float holdSeconds = 6;         // how long it stays

    void Update() override;

    // The notice for the current language and the last failure's reason.
    [[nodiscard]] static std::string Message();
    // Whether this run has shown the notice (it is shown once per run).
    static inline bool shown = false;

private:
    NoticeStrip strip;
};
