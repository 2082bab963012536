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
    kami::RegisterEnum<NewMainMenuScript::AnimName>("NewMainMenuScript.AnimName", {{"None", 0},
                                                                                   {"ShowTitle", 1},
                                                                                   {"Static", 2},
                                                                                   {"Show", 3},
                                                                                   {"ToShowStory", 4},
                                                                                   {"ShowStoryStill", 5},
                                                                                   {"RollUp", 6},
                                                                                   {"RollDown", 7},
                                                                                   {"ShowSettings", 8},
                                                                                   {"HideSettings", 9},
                                                                                   {"ToShowStoryReverse", 10},
                                                                                   {"ShowCredits", 11},
                                                                                   {"EnterStory", 12}});
    kami::Register<NewMainMenuScript>("NewMainMenuScript")
        .Field("anim", &NewMainMenuScript::anim)
        .Field("mainTitleGO", &NewMainMenuScript::mainTitleGO)
        .Runtime("startClicked", &NewMainMenuScript::startClicked)
        .Runtime("buttonsDisabled", &NewMainMenuScript::buttonsDisabled)
        .Runtime("currentAnim", &NewMainMenuScript::currentAnim);
}
