#include "story/DialogueScript.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

void DialogueScript::Actions() {
    if (goToAffect) goToAffect->SetActive(enableOrDisable);
    if (goToAffect2) goToAffect2->SetActive(enableOrDisable2);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<DialogueScript::BGMName>("DialogueScript.BGMName",
                                                {{"None", -1}, {"Stop", 0}, {"OrvantaTheme", 1}, {"SillyFriends", 2},
                                                 {"Danger", 3}, {"Creepy", 4}, {"SadSong", 5}, {"PitySong", 6},
                                                 {"StartTheme", 7}});
    kami::RegisterEnum<DialogueScript::ActionTrigger>("DialogueScript.ActionTrigger",
                                                      {{"None", 0}, {"Reset", 1}, {"Anxious", 2}});
    kami::RegisterEnum<DialogueScript::CueSound>("DialogueScript.CueSound",
                                                 {{"None", 0}, {"PlayAfterDialogue", 1}, {"PlayBeforeDialogue", 2}});
    kami::RegisterEnum<DialogueScript::ChrEffect>(
        "DialogueScript.ChrEffect", {{"None", 0}, {"Angry", 1}, {"Sweat", 2}, {"SweatAnxious", 3}, {"Lame", 4},
                                     {"Grumpy", 5}, {"Star", 6}, {"Alert", 7}, {"Question", 8}, {"Stars", 9},
                                     {"Sleep", 10}});
    kami::Register<DialogueScript>("DialogueScript")
        .Field("goToAffect", &DialogueScript::goToAffect)
        .Field("enableOrDisable", &DialogueScript::enableOrDisable)
        .Field("goToAffect2", &DialogueScript::goToAffect2)
        .Field("enableOrDisable2", &DialogueScript::enableOrDisable2)
        .Method("Actions", &DialogueScript::Actions);
}
