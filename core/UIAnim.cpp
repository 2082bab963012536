/*
 * Moves the bottom UI between its states and animates two things by hand each frame: the tiled
 * background and the white overlay. PlayUIAnim fires the controller's trigger and sets only flags
 * and start positions for the tiles; Update then does the sliding by frame time. FadeOutToWhite
 * and QuickFlash likewise arm a fade that Update carries through to white, a hold and back to
 * clear. OnEnable has to run first, since it fetches the tile node and shifts the resting
 * position.
 */
#include "core/UIAnim.h"

#include "core/NewGameManager.h"
#include "core/NewSceneScript.h"
#include "core/ResizeToFit.h"
#include "core/SceneSettings.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"

#include <cmath>

using kami::Vector2;

namespace {

const char* TriggerName(UIAnim::SetTo s) {
    switch (s) {
    case UIAnim::SetTo::ShowInventory:
        return "ShowInventory";
    case UIAnim::SetTo::ShowDialogueButton:
        return "ShowDialogueButton";
    case UIAnim::SetTo::ShowArchive:
        return "ShowArchive";
    case UIAnim::SetTo::HideAll:
        return "HideAll";
    case UIAnim::SetTo::HideInventory:
        return "HideInventory";
    case UIAnim::SetTo::HideInstant:
        return "HideInstant";
    default:
        return "None";
    }
}

float Distance(Vector2 a, Vector2 b) {
    return (a - b).Length();
}

} // namespace

void UIAnim::OnEnable() {
    // The guard also protects vZero: with an offset of 40, a second pass would move the resting
    // position from 40 to 80.
    if (!firstEnable) return;
    firstEnable = false;
    if (!anim) anim = GetComponent<kami::Animator>();
    if (NewGameManager* gm = NewGameManager::instance.Get()) tiledRT = gm->tiledBGRT;
    if (ResizeToFit::isOffset) vZero = vZero + offsetY;
}

void UIAnim::PlayUIAnim(SetTo setTo, bool resetInit, bool disableAnim) {
    if (resetInit) {
        animInt = -1;
        // initiated is raised only at the end of this method, so the call after a reset leaves dir
        // at -1, and only a later ShowInventory or ShowDialogueButton sets it to 1 or 0.
        initiated = false;
    }
    if (anim) anim->SetTrigger(TriggerName(setTo));
    switch (setTo) {
    case SetTo::ShowInventory:
        if (initiated) animInt = 1;
        if (tilesActive) {
            SlideTilesOut();
            // The slide goes on without this flag, as Update follows animateTileOut; lowering it
            // keeps a later call from starting the slide again.
            tilesActive = false;
        }
        break;
    case SetTo::ShowDialogueButton:
        if (initiated) animInt = 0;
        if (tilesActive) {
            // tilesActive stays up after the first request, so a second one during the slide lands
            // here and hides the tiles at once.
            if (animateTileOut) {
                HideTilesNow();
                tilesActive = false;
            } else {
                SlideTilesOut();
            }
        }
        break;
    case SetTo::ShowArchive:
        animInt = -1;
        SlideTilesIn();
        break;
    case SetTo::HideAll:
        animInt = -1;
        if (tilesActive) {
            SlideTilesOut();
            tilesActive = false;
        }
        break;
    case SetTo::HideInventory:
    case SetTo::HideInstant:
        animInt = -1;
        break;
    case SetTo::None:
        break;
    }
    if (anim) anim->SetInteger("dir", animInt);
    initiated = true;
    if (disableAnim && GetNode()->ActiveInHierarchy()) {
        const float seconds = anim ? anim->GetCurrentAnimatorStateInfo(0).length : 0;
        StartRoutine(DisableSceneAnimAfter(seconds));
    }
    setoState = setTo;
}

kami::Routine UIAnim::DisableSceneAnimAfter(float seconds) {
    co_await kami::WaitForSeconds{seconds};
    // Looked up after the wait, so the animator switched off belongs to the scene that is current
    // then, not at the time of the call.
    if (SceneSettings* level = NewGameManager::currentLevelSetting.Get())
        if (NewSceneScript* scene = level->chapterScn.Get())
            if (kami::Animator* a = scene->GetAnim()) a->SetEnabled(false);
}

bool UIAnim::isAnimating() const {
    return anim && anim->GetCurrentAnimatorStateInfo(0).normalizedTime < 1;
}

void UIAnim::SlideTilesIn() {
    if (kami::Node* t = tiledRT.Get()) {
        t->rect.anchoredPosition = archiveOffesetTiledPos;
        t->SetActive(true);
    }
    tilesActive = true;
    animateTileIn = true;
    animateTileOut = false;
}

void UIAnim::SlideTilesOut() {
    // Snaps to the resting position first, so a slide in that was still under way is cut short.
    if (kami::Node* t = tiledRT.Get()) t->rect.anchoredPosition = vZero;
    animateTileOut = true;
    animateTileIn = false;
    tileSlideStarted = false;
}

void UIAnim::HideTilesNow() {
    if (kami::Node* t = tiledRT.Get()) {
        t->rect.anchoredPosition = archiveOffesetTiledPos;
        t->SetActive(false);
    }
    animateTileIn = animateTileOut = tilesActive = false;
    tileSlideStarted = false;
}

// reset takes precedence over instant. The instant case shows a half-transparent grey and leaves
// fadeToWhite as it was.
void UIAnim::FadeOutToWhite(bool reset, bool instant, int siblingIndex) {
    kami::Image* img = fadeWhiteBG.Get();
    if (reset) {
        if (img) {
            img->GetNode()->SetAsFirstSibling();
            img->color = baseColor;
            img->SetEnabled(false);
        }
        fadeToWhite = false;
    } else if (instant) {
        if (img) {
            img->SetEnabled(true);
            img->color = {0.5f, 0.5f, 0.5f, 0.5f};
            img->GetNode()->SetSiblingIndex(siblingIndex + GetNode()->SiblingIndex());
        }
    } else {
        if (NewGameManager* gm = NewGameManager::instance.Get()) gm->delayedStartScene = 0.5f;
        fadePerc = 2;
        fadeColor = whiteColor;
        if (img) {
            img->SetEnabled(true);
            img->color = clearColor;
            img->GetNode()->SetSiblingIndex(siblingIndex + GetNode()->SiblingIndex());
        }
        fadeToWhite = true;
    }
}

void UIAnim::QuickFlash() {
    FadeOutToWhite(true, false, 1);
    FadeOutToWhite(false, false, 2);
    // Set after the call above, which puts fadePerc back to 2; 8 makes each fade step four times
    // as strong.
    fadePerc = 8;
}

void UIAnim::Update() {
    const float dt = GetEngine().time.deltaTime;
    if (fadeToWhite) {
        if (fadeWaitTime > 0) {
            // Counts updates, not seconds, so the white hold of 50 lasts longer at a low frame
            // rate.
            fadeWaitTime -= 1;
        } else if (kami::Image* img = fadeWhiteBG.Get()) {
            // Lerp only creeps towards its target, so aiming at 1.5 lets alpha pass 1. With dt
            // 0.02 and fadePerc 2 the first step takes alpha from 0 to 0.06. The clear colour's
            // alpha of 0 stays 0 when scaled, hence the 0.05 threshold on the way back.
            kami::Color target{fadeColor.r * 1.5f, fadeColor.g * 1.5f, fadeColor.b * 1.5f,
                               fadeColor.a * 1.5f};
            img->color = kami::Color::Lerp(img->color, target, dt * fadePerc);
            if (fadeColor == whiteColor && img->color.a >= 1) {
                fadeColor = clearColor;
                img->color = whiteColor;
                fadeWaitTime = 50;
            } else if (fadeColor == clearColor && img->color.a < 0.05f) {
                FadeOutToWhite(true, false, 0);
            }
        } else {
            fadeToWhite = false;
        }
    }

    kami::Node* tiles = tiledRT.Get();
    if (!tiles) return;
    if (animateTileIn) {
        Vector2& p = tiles->rect.anchoredPosition;
        p = Vector2::Lerp(p, vZero, 5 * dt);
        // Each frame covers 5 * dt of the remaining distance, a tenth at dt 0.02 (1300 left
        // becomes 1170), so the position only nears vZero; the snap ends the slide.
        if (Distance(p, vZero) < 0.1f) {
            p = vZero;
            animateTileIn = false;
        }
    } else if (animateTileOut) {
        // The slide waits while the end-scene group is shown. It starts once the bottom UI's state
        // is a fifth through and then runs to its end: a state shorter than the slide would
        // otherwise stop it half-way, with the tiles left on screen.
        NewGameManager* gm = NewGameManager::instance.Get();
        const bool endGroupShown = gm && gm->endScnGroup && gm->endScnGroup->ActiveInHierarchy();
        // Without an animator t is 1, which lies inside the window, so the slide can start at
        // once.
        const float t = anim ? anim->GetCurrentAnimatorStateInfo(0).normalizedTime : 1;
        if (!endGroupShown && t >= 0.2f && t <= 1.0f) tileSlideStarted = true;
        if (!endGroupShown && tileSlideStarted) {
            Vector2& p = tiles->rect.anchoredPosition;
            p = Vector2::Lerp(p, archiveOffesetTiledPos, 5 * dt);
            if (Distance(p, archiveOffesetTiledPos) < 0.1f) HideTilesNow();
        }
    }
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<UIAnim::SetTo>("UIAnim.SetTo");
    kami::Register<UIAnim>("UIAnim")
        .KAMI_FIELD(anim)
        .KAMI_FIELD(archiveOffesetTiledPos)
        .KAMI_FIELD(vZero)
        .KAMI_FIELD(offsetY)
        .KAMI_FIELD(fadeWhiteBG)
        .KAMI_FIELD(whiteColor)
        .KAMI_FIELD(baseColor)
        .KAMI_FIELD(clearColor)
        .KAMI_RUNTIME(tiledRT)
        .KAMI_RUNTIME(animInt)
        .KAMI_RUNTIME(initiated)
        .KAMI_RUNTIME(setoState)
        .KAMI_RUNTIME(fadeToWhite)
        .KAMI_RUNTIME(fadeColor)
        .KAMI_RUNTIME(animateTileIn)
        .KAMI_RUNTIME(animateTileOut)
        .KAMI_RUNTIME(tilesActive)
        .KAMI_RUNTIME(fadePerc)
        .KAMI_RUNTIME(fadeWaitTime)
        .KAMI_METHOD(QuickFlash);
}
