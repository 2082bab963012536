/*
 * Small independent layout behaviours that adjust their own node or the nodes a designer assigned.
 * Most act once, in Awake, or whenever they are enabled; MoveDownwards acts on each fixed step and
 * GrabTR when Grab is called. ResizeToFit also leaves a static flag, isOffset, telling other code
 * that the tall-screen layout was applied.
 */
#include "core/LayoutComponents.h"

#include "core/ResizeToFit.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectGeometry.h"

void ResizeToFit::Awake() {
    const kami::Vector2 screen = GetEngine().screenSize;
    // A zero width (headless, minimised) keeps the layout off rather than dividing by it.
    if (!kami::IsTallScreen(static_cast<int>(screen.x), static_cast<int>(screen.y))) return;
    for (auto& r : uiRT)
        if (kami::Node* n = r.Get()) {
            // The amount is subtracted, not multiplied: 0.1 takes a scale of 1 to 0.9 but a scale
            // of 0.5 to 0.4, a larger share. Running this twice would shrink the nodes twice.
            n->rect.localScale.x -= downScaleSize.x;
            n->rect.localScale.y -= downScaleSize.y;
            n->rect.localScale.z -= downScaleSize.z;
        }
    for (auto& r : uiRTRight)
        if (kami::Node* n = r.Get()) n->rect.anchoredPosition += offsetToRight;
    isOffset = true;
}

void ResizeToScreen::Awake() {
    const kami::Vector2 screen = GetEngine().screenSize;
    // A 1080 × 1920 screen gives a sizeDelta of 4320 × 7680.
    GetNode()->rect.sizeDelta = screen * 4;
}

void ResetRectToPosition::Awake() {
    kami::Node* target = rect ? rect.Get() : GetNode();
    target->rect.anchoredPosition = toPos;
}

void EnableFire::OnEnable() {
    StartRoutine(ShowLater());
}

// The wait starts anew each time the component is enabled, since OnDisable has hidden the second
// flame again.
kami::Routine EnableFire::ShowLater() {
    co_await kami::WaitForSeconds{0.2f};
    if (fireObj2) fireObj2->SetActive(true);
}

void EnableFire::OnDisable() {
    if (fireObj2) fireObj2->SetActive(false);
}

void MoveDownwards::Awake() {
    if (!rT) rT = GetNode();
}

void MoveDownwards::FixedUpdate() {
    // The factor makes the speed ten times the vector per second: (0, -5) with a fixed step of
    // 0.02 s moves the node 1 unit down per step, 50 per second. The direction comes entirely from
    // the vector's sign.
    if (kami::Node* n = rT.Get())
        n->rect.anchoredPosition += movementDownwards * (GetEngine().time.fixedDeltaTime * 10);
}

void MoveDownwards::Interacted() {
    GetEngine().Destroy(GetNode());
}

void GrabTR::Grab(int i) {
    // An index outside the designer's lists means there is nothing to grab.
    if (i < 0 || i >= static_cast<int>(tr.size()) || i >= static_cast<int>(toParent.size()) || !tr[i] ||
        !toParent[i]) {
        // The key holds both path and index, so each bad index of a node gets its own warning.
        kami::Log::Once("GrabTR:" + GetNode()->Path() + ":" + std::to_string(i), kami::LogLevel::Warning,
                        "GrabTR on " + GetNode()->Path() + ": nothing to grab at " + std::to_string(i));
        return;
    }
    kami::Node* n = tr[i].Get();
    n->SetParent(toParent[i].Get());
    // Set after the re-parenting, so the position held under the old parent is dropped and the
    // offset counts from zero.
    n->rect.anchoredPosition = {0, 0};
    // offset and setRot may be shorter than tr: with two offsets, Grab(2) leaves the node at zero,
    // and without a setRot entry it keeps its rotation.
    if (i < static_cast<int>(offset.size())) n->rect.anchoredPosition += offset[i];
    if (i < static_cast<int>(setRot.size())) n->rect.localEulerAngles = setRot[i];
}

void NativeSizeOnEnable::OnEnable() {
    if (!img) img = GetComponent<kami::Image>();
    // Runs on every enable, so a picture swapped while hidden gets its size when next shown.
    if (img) img->SetNativeSize();
}

// The check on GrabTR reports lists of unequal length as a content problem; Grab itself merely
// refuses an index beyond the shorter one.
KAMI_REGISTER_TYPES {
    kami::Register<ResizeToFit>("ResizeToFit", -95)
        .KAMI_FIELD(downScaleSize)
        .KAMI_FIELD(uiRT)
        .KAMI_FIELD(offsetToRight)
        .KAMI_FIELD(uiRTRight)
        .KAMI_STATIC(isOffset);
    kami::Register<ResizeToScreen>("ResizeToScreen");
    kami::Register<ResetRectToPosition>("ResetRectToPosition").KAMI_FIELD(rect).KAMI_FIELD(toPos);
    kami::Register<EnableFire>("EnableFire").KAMI_FIELD(fireObj2);
    kami::Register<MoveDownwards>("MoveDownwards")
        .KAMI_FIELD(rT)
        .KAMI_FIELD(movementDownwards)
        .KAMI_FIELD(aS)
        .KAMI_FIELD(clip)
        .KAMI_FIELD(audioTime)
        .KAMI_FIELD(musicNote)
        .KAMI_METHOD(Interacted);
    kami::Register<GrabTR>("GrabTR")
        .Check([](const GrabTR& g, std::vector<std::string>& problems) {
            // Grab(i) takes tr[i] to toParent[i]: the two lists go together.
            if (g.tr.size() != g.toParent.size())
                problems.push_back("tr has " + std::to_string(g.tr.size()) + " entries but toParent has " +
                                   std::to_string(g.toParent.size()));
        })
        .KAMI_FIELD(tr)
        .KAMI_FIELD(toParent)
        .KAMI_FIELD(offset)
        .KAMI_FIELD(setRot)
        .KAMI_METHOD(Grab);
    kami::Register<NativeSizeOnEnable>("NativeSizeOnEnable").KAMI_FIELD(img);
    kami::Register<EditorNotes>("EditorNotes").KAMI_FIELD(text);
    kami::Register<TestScenarios>("TestScenarios").KAMI_FIELD(text);
}
