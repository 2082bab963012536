/*
 * Prepares a chapter once, on its first enable: shows its item object if configured to, and
 * adjusts the stage for the tall-screen layout.
 */
#include "core/SceneSettings.h"

#include "core/NewSceneScript.h"
#include "core/ResizeToFit.h"
#include "core/SceneObjectActions.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "puzzles/GetItemScript.h"

// The chapter start runs when the copy is first shown.
void SceneSettings::OnEnable() {
    // Without this guard each re-enable would shrink and shift the stage again.
    if (started) return;
    started = true;
    if (gItemScript && enabledOnSceneStart) gItemScript->GetNode()->SetActive(true);
    // Read only here, so the flag must be set beforehand. A scale of 1 becomes 0.98.
    if (ResizeToFit::isOffset) {
        kami::RectTransform& rt = GetNode()->rect;
        rt.localScale.x -= 0.02f;
        rt.localScale.y -= 0.02f;
        rt.anchoredPosition += offsetPos;
    }
}

KAMI_REGISTER_TYPES {
    kami::Register<SceneSettings>("SceneSettings")
        .KAMI_FIELD(storyChapter)
        .KAMI_FIELD(chaptersActions)
        .KAMI_FIELD(chapterScn)
        .KAMI_FIELD(extraScn)
        .KAMI_FIELD(gItemScript)
        .KAMI_FIELD(enabledOnSceneStart)
        .KAMI_FIELD(defaultBGM)
        .KAMI_RUNTIME(allSolvedCharacters);
}
