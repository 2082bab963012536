#pragma once

#include "platform/engine/Component.h"
#include "platform/services/SavedGames.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kami {
class Text;
}

// The saved-game picker of the desktop game services, drawn in the game's look: the player's saved
// games (at most three), a button to make a new one, a cross per game to delete it and a close
// button. It answers the service's picker request; the service then opens the chosen game.
// `openButton`, the save-slot screen's button that shows it, is there in development runs (--dev)
// only.
class SavedGamePicker final : public kami::Component {
public:
    kami::Ref<kami::Node> box;
    kami::Ref<kami::Text> title;
    std::vector<kami::Ref<kami::Node>> rows;
    std::vector<kami::Ref<kami::Text>> rowTexts;
    std::vector<kami::Ref<kami::Node>> deleteButtons;
    kami::Ref<kami::Node> newButton;
    kami::Ref<kami::Node> openButton;

    // ---- runtime, readable by tests: the games listed
    std::vector<std::string> names;

    void Choose(int i);
    void Remove(int i);
    void CreateNew();
    void Cancel();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Present(const kami::PickerRequest& request, std::function<void(kami::PickerChoice)> answer);
    void Answer(kami::PickerChoice choice);
    void Fill();

    kami::PickerRequest request;
    std::function<void(kami::PickerChoice)> pending;
    std::shared_ptr<SavedGamePicker*> self = std::make_shared<SavedGamePicker*>(this);
};
