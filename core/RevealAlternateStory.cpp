/*
 * Keeps a chapter checkpoint as the number stored under the preference key "CP". SaveCP writes the
 * chapter of the live save record and RemoveCP deletes the key. The first OnEnable compares the
 * two and, when they match, switches the chapter to its extra scene.
 */
#include "core/RevealAlternateStory.h"

#include "core/NewSceneScript.h"
#include "core/SaveLoadManager.h"
#include "core/SceneSettings.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/store/Preferences.h"

namespace {
// An empty chapter list counts as chapter 0.
int CurrentChapterOfRecord() {
    const PlayerData& data = SaveLoadManager::LatestData();
    return data.chapter.empty() ? 0 : data.chapter[0];
}
} // namespace

void RevealAlternateStory::SaveCP() {
    kami::Preferences::SetInt("CP", CurrentChapterOfRecord());
}

void RevealAlternateStory::RemoveCP() {
    kami::Preferences::DeleteKey("CP");
}

void RevealAlternateStory::OnEnable() {
    if (!firstEnable) return;
    firstEnable = false;
    // A checkpoint taken in chapter 2 does nothing once the record stands at 3; the key stays
    // stored.
    if (!kami::Preferences::HasKey("CP") || kami::Preferences::GetInt("CP") != CurrentChapterOfRecord())
        return;
    SceneSettings* level = scnSettings.Get();
    if (!level) return;
    level->chapterScn = level->extraScn;
    if (NewSceneScript* scene = level->chapterScn.Get()) scene->SetUpPuzzle();
    level->extraScn = nullptr;
    for (auto& n : gOToDisable)
        if (n) n->SetActive(false);
    for (auto& n : gOToEnable)
        if (n) n->SetActive(true);
}

KAMI_REGISTER_TYPES {
    kami::Register<RevealAlternateStory>("RevealAlternateStory")
        .KAMI_FIELD(gOToDisable)
        .KAMI_FIELD(gOToEnable)
        .KAMI_FIELD(scnSettings);
}
