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
    GetNode()->rect.sizeDelta = screen * 4;
}

void ResetRectToPosition::Awake() {
    kami::Node* target = rect ? rect.Get() : GetNode();
    target->rect.anchoredPosition = toPos;
}

void EnableFire::OnEnable() {
    StartRoutine(ShowLater());
}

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
        kami::Log::Once("GrabTR:" + GetNode()->Path() + ":" + std::to_string(i), kami::LogLevel::Warning,
                        "GrabTR on " + GetNode()->Path() + ": nothing to grab at " + std::to_string(i));
        return;
    }
    kami::Node* n = tr[i].Get();
    n->SetParent(toParent[i].Get());
    n->rect.anchoredPosition = {0, 0};
    if (i < static_cast<int>(offset.size())) n->rect.anchoredPosition += offset[i];
    if (i < static_cast<int>(setRot.size())) n->rect.localEulerAngles = setRot[i];
}

void NativeSizeOnEnable::OnEnable() {
    if (!img) img = GetComponent<kami::Image>();
    if (img) img->SetNativeSize();
}

KAMI_REGISTER_TYPES {
    kami::Register<ResizeToFit>("ResizeToFit", -95)
        .Field("downScaleSize", &ResizeToFit::downScaleSize)
        .Field("uiRT", &ResizeToFit::uiRT)
        .Field("offsetToRight", &ResizeToFit::offsetToRight)
        .Field("uiRTRight", &ResizeToFit::uiRTRight)
        .Static("isOffset", &ResizeToFit::isOffset);
    kami::Register<ResizeToScreen>("ResizeToScreen");
    kami::Register<ResetRectToPosition>("ResetRectToPosition")
        .Field("rect", &ResetRectToPosition::rect)
        .Field("toPos", &ResetRectToPosition::toPos);
    kami::Register<EnableFire>("EnableFire").Field("fireObj2", &EnableFire::fireObj2);
    kami::Register<MoveDownwards>("MoveDownwards")
        .Field("rT", &MoveDownwards::rT)
        .Field("movementDownwards", &MoveDownwards::movementDownwards)
        .Field("aS", &MoveDownwards::aS)
        .Field("clip", &MoveDownwards::clip)
        .Field("audioTime", &MoveDownwards::audioTime)
        .Field("musicNote", &MoveDownwards::musicNote)
        .Method("Interacted", &MoveDownwards::Interacted);
    kami::Register<GrabTR>("GrabTR")
        .Check([](const GrabTR& g, std::vector<std::string>& problems) {
            // Grab(i) takes tr[i] to toParent[i]: the two lists go together.
            if (g.tr.size() != g.toParent.size())
                problems.push_back("tr has " + std::to_string(g.tr.size()) + " entries but toParent has " +
                                   std::to_string(g.toParent.size()));
        })
        .Field("tr", &GrabTR::tr)
        .Field("toParent", &GrabTR::toParent)
        .Field("offset", &GrabTR::offset)
        .Field("setRot", &GrabTR::setRot)
        .Method("Grab", &GrabTR::Grab);
    kami::Register<NativeSizeOnEnable>("NativeSizeOnEnable").Field("img", &NativeSizeOnEnable::img);
    kami::Register<EditorNotes>("EditorNotes").Field("text", &EditorNotes::text);
    kami::Register<TestScenarios>("TestScenarios").Field("text", &TestScenarios::text);
}
