#include "platform/anim/Animator.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Sprite.h"
#include "story/SelectStoryScript.h"
#include "story/StoryScript.h"

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<StoryScript::StoryName>("StoryScript.StoryName");
    kami::Register<StoryScript>("StoryScript").KAMI_FIELD(contentSprite);
    kami::Register<SelectStoryScript>("SelectStoryScript")
        .KAMI_FIELD(selectStoryAnim)
        .KAMI_FIELD(stories)
        .KAMI_RUNTIME(selectChapter);
}
