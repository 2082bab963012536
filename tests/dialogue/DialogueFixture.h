#pragma once

#include "tests/core/GameFixture.h"

#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextLayout.h"
#include "startup/LanguageSetting.h"
#include "story/DialogueScript.h"
#include "story/NewSettingsScrip.h"

#include <string>
#include <vector>

// The dialogue screen of tests/fixtures/dialogue on a fresh engine, with the chapter shown and
// a helper to add lines to it.
class DialogueFixture : public GameFixture {
public:
    DialogueFixture() : GameFixture("Dialogue", "dialogue") {
        if (ok) {
            Find("/Canvas/Chapter")->SetActive(true);
            Frames(1);
        }
    }
    ~DialogueFixture() { LanguageSetting::languageInt = 0; }

    NewDialogueManager& dm() { return *Get<NewDialogueManager>("/Canvas/Dialogue"); }
    NewSceneScript& scene() { return *Get<NewSceneScript>("/Canvas/Chapter/Scene"); }
    kami::Animator& bubbleAnim() { return *Get<kami::Animator>("/Canvas/Dialogue/Bubble"); }
    kami::Node& bubble() { return *Find("/Canvas/Dialogue/Bubble"); }
    std::string& text() { return Get<kami::Text>("/Canvas/Dialogue/Bubble/Text")->text; }
    kami::Node& nextBtn() { return *Find("/Canvas/NextBtn"); }
    kami::Animator* Speaker(const std::string& name) {
        return Get<kami::Animator>("/Canvas/Chapter/" + name);
    }

    // A line in the chapter; its start-up (taking the speaker's rectangle) runs in the next frame.
    template <class T = DialogueScript>
    T* AddLine(const std::string& text, const std::string& speaker = "", float arrowDir = 40) {
        kami::Node* n = Find("/Canvas/Chapter/Lines")->CreateChild("L" + std::to_string(++lineCount));
        T* line = n->AddComponent<T>();
        line->dialogues.dialogueE = text;
        line->arrowDir = arrowDir;
        if (!speaker.empty()) line->anim = Speaker(speaker);
        return line;
    }
    static std::vector<kami::Ref<DialogueScript>> List(std::initializer_list<DialogueScript*> lines) {
        std::vector<kami::Ref<DialogueScript>> out;
        for (DialogueScript* l : lines)
            out.emplace_back(l);
        return out;
    }

    int lineCount = 0;
};
