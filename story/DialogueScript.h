#pragma once

#include "platform/engine/Component.h"

// A line of dialogue and a reusable action record. The game core needs its music names and
// `Actions()`; the dialogue issue completes the line (texts, speaker, stage business).
class DialogueScript final : public kami::Component {
public:
    enum class BGMName { None = -1, Stop = 0, OrvantaTheme = 1, SillyFriends = 2, Danger = 3, Creepy = 4,
                         SadSong = 5, PitySong = 6, StartTheme = 7 };
    enum class ActionTrigger { None = 0, Reset = 1, Anxious = 2 };
    enum class CueSound { None = 0, PlayAfterDialogue = 1, PlayBeforeDialogue = 2 };
    enum class ChrEffect { None = 0, Angry = 1, Sweat = 2, SweatAnxious = 3, Lame = 4, Grumpy = 5, Star = 6,
                           Alert = 7, Question = 8, Stars = 9, Sleep = 10 };

    kami::Ref<kami::Node> goToAffect;
    bool enableOrDisable = false;
    kami::Ref<kami::Node> goToAffect2;
    bool enableOrDisable2 = false;

    // Runs the line's stage business without text. For now: the two switched objects.
    void Actions();
};
