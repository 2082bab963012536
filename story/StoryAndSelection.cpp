/*
 * Registers the story and story selection components, with their fields, under the names the
 * engine knows them by; the included animator and sprite headers supply types that the component
 * headers only forward-declare.
 */
#include "platform/anim/Animator.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Sprite.h"
#include "story/SelectStoryScript.h"
#include "story/StoryScript.h"

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<StoryScript::StoryName>("StoryScript.StoryName", {{"None", 0}, {"Dudodoruzo", 1}});
    kami::Register<StoryScript>("StoryScript").Field("contentSprite", &StoryScript::contentSprite);
    kami::Register<SelectStoryScript>("SelectStoryScript")
        .Field("selectStoryAnim", &SelectStoryScript::selectStoryAnim)
        .Field("stories", &SelectStoryScript::stories)
        .Runtime("selectChapter", &SelectStoryScript::selectChapter);
}
