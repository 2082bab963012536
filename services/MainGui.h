#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/ImmediateGui.h"

#include <memory>
#include <string>

namespace kami {
struct Sprite;
}

// The developer sign-in panel: signs the player in and out of the game services on its own and
// shows who is signed in, with their picture. Drawn on the developer panels in development runs
// (--dev) only.
class MainGui final : public kami::Component {
public:
    // ---- runtime, readable by tests
    std::string status = "Ready.";
    bool pending = false;

    // One frame of the panel.
    void Draw(kami::ImmediateGui& gui);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::shared_ptr<kami::Sprite> Picture();

    kami::ImmediateGui::PanelId panel = 0;
    std::string pictureBytes;
    std::shared_ptr<kami::Sprite> picture;
    std::shared_ptr<MainGui*> self = std::make_shared<MainGui*>(this);
};
