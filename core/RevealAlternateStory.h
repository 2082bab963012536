#pragma once

#include "platform/engine/Component.h"

#include <vector>

class SceneSettings;

// The chapter checkpoint: a chapter whose checkpoint was taken opens in its alternate state.
class RevealAlternateStory final : public kami::Component {
public:
    std::vector<kami::Ref<kami::Node>> gOToDisable;
    std::vector<kami::Ref<kami::Node>> gOToEnable;
    kami::Ref<SceneSettings> scnSettings;

    static void SaveCP();
    static void RemoveCP();
    void OnEnable() override;

private:
    bool firstEnable = true;
};
