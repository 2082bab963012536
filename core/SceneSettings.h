#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "puzzles/Draggable.h"
#include "story/DialogueScript.h"

#include <vector>

class GetItemScript;
class NewSceneScript;
class SceneObjectActions;

// One chapter: its stage with its scenes, puzzles and actions. The game manager plays copies of
// the chapter templates.
class SceneSettings final : public kami::Component {
public:
    int storyChapter = 1;
    std::vector<kami::Ref<SceneObjectActions>> chaptersActions;
    kami::Ref<NewSceneScript> chapterScn;
    kami::Ref<NewSceneScript> extraScn;
    kami::Ref<GetItemScript> gItemScript;
    bool enabledOnSceneStart = false;
    DialogueScript::BGMName defaultBGM = DialogueScript::BGMName::SillyFriends;
    std::vector<Draggable::InteractWith> allSolvedCharacters;

    void OnEnable() override;

private:
    kami::Vector2 offsetPos{47, 100};
    bool started = false;
};
