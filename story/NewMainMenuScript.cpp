#include "story/NewMainMenuScript.h"

#include "platform/anim/Animator.h"
#include "platform/engine/TypeRegistry.h"

namespace {
const char* const kAnimNames[] = {
    "None",      "ShowTitle", "Static",       "Show",         "ToShowStory",        "ShowStoryStill",
    "RollUp",    "RollDown",  "ShowSettings", "HideSettings", "ToShowStoryReverse", "ShowCredits",
    "EnterStory"};
}

bool NewMainMenuScript::isAnimating() const {
    return anim && anim->GetCurrentAnimatorStateInfo(0).normalizedTime < 1;
}

void NewMainMenuScript::SetAnim(AnimName name, float normalizedTime) {
    currentAnim = name;
    if (name == AnimName::None) buttonsDisabled = false;
    if (anim) anim->Play(kAnimNames[static_cast<int>(name)], 0, normalizedTime);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<NewMainMenuScript::AnimName>("NewMainMenuScript.AnimName");
    kami::Register<NewMainMenuScript>("NewMainMenuScript")
        .KAMI_FIELD(anim)
        .KAMI_FIELD(mainTitleGO)
        .KAMI_RUNTIME(startClicked)
        .KAMI_RUNTIME(buttonsDisabled)
        .KAMI_RUNTIME(currentAnim);
}
