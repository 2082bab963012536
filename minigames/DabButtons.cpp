/*
 * Judges taps against flying buttons that pass through a trigger zone. Entering registers a button
 * in btn, and then either a tap or leaving the zone clears it and reports the result to the dance
 * script through DanceNow. The glow is lit on entry and put out by a tap or a reported exit, while
 * a second, simpler type only switches its own glow on.
 */
#include "minigames/DabButtons.h"

#include "core/NewGameManager.h"
#include "minigames/DabScript.h"
#include "platform/anim/Animator.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr const char* kFlyingTag = "dabZone";

kami::Button* FlyingButton(kami::Collider2D* other) {
    if (!other || !other->CompareTag(kFlyingTag)) return nullptr;
    return other->GetComponent<kami::Button>();
}

void Light(const kami::Ref<kami::Image>& glow, bool on) {
    if (kami::Image* g = glow.Get()) g->SetEnabled(on);
}

// With `diagnostics.tapReport` set, every tap the zone judges is told on standard error with the
// moment of its judgement on the system's monotonic clock, so that an outside tool that presses the
// zone can measure how long a press takes to be judged.
void ReportTap(bool hit) {
    // Read once, on the first judged tap; a later change of the setting has no effect.
    static const bool report = kami::Settings::GetBool("diagnostics.tapReport", false);
    if (!report) return;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "dab tap judged: %s at %.3f ms\n", hit ? "hit" : "miss",
                 std::chrono::duration<double, std::milli>(now).count());
}

} // namespace

bool DabButtons::Closed() const {
    const DabScript* s = dabScript.Get();
    // The 51st miss closes the zone. A false result also proves that dabScript is set, which lets
    // the callers use it without a check.
    return !s || s->missCount > 50;
}

void DabButtons::Shake() {
    if (NewGameManager* gm = NewGameManager::instance.Get(); gm && hitZoneImg)
        gm->HitObjectNow(hitZoneImg->GetNode(), false, 0.2f);
}

void DabButtons::OnTriggerEnter2D(kami::Collider2D* other) {
    if (!other || !other->CompareTag(kFlyingTag) || Closed()) return;
    Light(glow, true);
    // A live button still registered is given up first, and the newcomer is then not registered.
    if (kami::Button* registered = btn.Get(); registered && registered->Enabled()) {
        btn = {};
        dabScript->DanceNow(registered, false, false);
        return;
    }
    kami::Button* entering = FlyingButton(other);
    btn = entering;
    if (entering && entering->Enabled()) dabScript->DanceNow(entering, true, false);
}

void DabButtons::OnTriggerExit2D(kami::Collider2D* other) {
    if (!other || !other->CompareTag(kFlyingTag) || Closed()) return;
    kami::Button* registered = btn.Get();
    // A tapped button was already cleared from btn, so its leaving is not reported a second time.
    if (!registered) return;
    Shake();
    btn = {};
    dabScript->DanceNow(registered, false, false);
    Light(glow, false);
}

void DabButtons::Tap() {
    if (Closed()) return;
    Light(glow, false);
    kami::Button* registered = btn.Get();
    if (!registered) {
        Shake();
        dabScript->DanceNow(nullptr, false, false);
        ReportTap(false);
        return;
    }
    if (kami::Animator* fx = fxAnim.Get()) fx->SetTrigger("Hit");
    registered->interactable = false;
    // Disabled so that a further entry of the same button is not treated as live: OnTriggerEnter2D
    // tests Enabled().
    registered->SetEnabled(false);
    // Cleared before DanceNow, so anything that call sets off finds the zone empty.
    btn = {};
    dabScript->DanceNow(registered, true, true);
    ReportTap(true);
}

void DabButtons::OnPointerDown(kami::PointerEventData&) {
    // The tap is judged on the press, not on the release.
    Tap();
}

void DetectZone::OnTriggerEnter2D(kami::Collider2D* other) {
    if (other && other->CompareTag(kFlyingTag)) Light(glow, true);
}

KAMI_REGISTER_TYPES {
    kami::Register<DabButtons>("DabButtons")
        .KAMI_FIELD(dabScript)
        .KAMI_FIELD(glow)
        .KAMI_FIELD(hitZoneImg)
        .KAMI_RUNTIME(btn)
        .KAMI_RUNTIME(missRate)
        .KAMI_FIELD(fxAnim)
        .KAMI_METHOD(Tap);
    kami::Register<DetectZone>("DetectZone").KAMI_FIELD(glow);
}
