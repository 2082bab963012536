/*
 * Runs a button's click handlers and fades its graphic's tint between states. Pointer events set
 * two flags, StateColor turns them into a colour, and ApplyTint either sets that colour at once or
 * starts a fade that Update carries forward. A click goes through Press to the event, which runs
 * the calls bound in content, each resolved by name at that moment, and then the listeners added
 * in code.
 */
#include "platform/ui/Button.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/input/Input.h"

namespace kami {

// Both outputs are cleared first. Success with a null component means the node's own SetActive,
// whose argument has already been checked here; Invoke and Check both rely on that.
bool PersistentCall::Resolve(Component*& component, const MethodInfo*& method, std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    component = nullptr;
    method = nullptr;
    Node* node = target.Get();
    if (!node) return fail("the handler's target is gone");
    if (type == "Node" || type == "GameObject") {
        if (this->method != "SetActive") return fail("a node handles only SetActive, not " + this->method);
        if (argument.kind != Value::Kind::Bool) return fail("SetActive needs true or false");
        return true;
    }
    component = node->GetComponentByTypeName(type);
    if (!component) return fail(node->Path() + " has no " + type);
    // The component's own type information comes first; the registry is searched by name only when
    // it has none.
    const TypeInfo* info = component->GetTypeInfo() ? component->GetTypeInfo() : TypeRegistry::Find(type);
    method = info ? info->FindMethod(this->method) : nullptr;
    if (!method) return fail(type + " has no method " + this->method);
    return true;
}

bool PersistentCall::Invoke(std::string* error) const {
    Component* component = nullptr;
    const MethodInfo* m = nullptr;
    if (!Resolve(component, m, error)) return false;
    if (!component) {
        target.Get()->SetActive(argument.boolean);
        return true;
    }
    return InvokeMethod(*component, *m, argument, error);
}

bool PersistentCall::Check(std::string* error) const {
    Component* component = nullptr;
    const MethodInfo* m = nullptr;
    if (!Resolve(component, m, error)) return false;
    return !component || ArgumentFits(*component, *m, argument, error);
}

// Listeners added this way share the key of a null owner and an empty name, so removing by that
// key would take them all off.
ButtonClickedEvent::ListenerId ButtonClickedEvent::AddListener(std::function<void()> listener) {
    return AddListener(nullptr, {}, std::move(listener));
}

ButtonClickedEvent::ListenerId ButtonClickedEvent::AddListener(const void* owner, std::string name,
                                                               std::function<void()> listener) {
    // Ids count up and are not reused after a removal, so an old id cannot take off a newer
    // listener.
    ListenerId id = nextId++;
    listeners.push_back({id, owner, std::move(name), std::move(listener)});
    return id;
}

void ButtonClickedEvent::RemoveListener(ListenerId id) {
    std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
}

void ButtonClickedEvent::RemoveListener(const void* owner, std::string_view name) {
    std::erase_if(listeners, [&](const Listener& l) { return l.owner == owner && l.name == name; });
}

void ButtonClickedEvent::RemoveAllListeners() {
    listeners.clear();
}

void ButtonClickedEvent::Invoke() {
    // Runs over a copy, since a handler may change the calls while they run. A call that fails is
    // logged and the rest still run.
    for (const PersistentCall& call : std::vector<PersistentCall>(calls)) {
        std::string error;
        if (!call.Invoke(&error))
            LogWarning("button handler " + call.type + "." + call.method + ": " + error);
    }
    // A handler may add or remove handlers: this click runs the ones present when it began.
    std::vector<Listener> snapshot = listeners;
    for (auto& l : snapshot)
        if (l.fn) l.fn();
}

Graphic* Button::Target() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

Color Button::StateColor() const {
    // The first match wins: disabled hides any pointer state, and a press shows only while the
    // pointer is inside. The hover test asks Input each time, so its answer can change without a
    // pointer event.
    Color c = !interactable                             ? colors.disabledColor
              : pointerDown && pointerInside            ? colors.pressedColor
              : pointerInside && Input::PointerHovers() ? colors.highlightedColor
                                                        : colors.normalColor;
    float m = colors.colorMultiplier;
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}

void Button::ApplyTint(bool instant) {
    Graphic* g = Target();
    if (!g || transition != Transition::ColorTint) return;
    Color want = StateColor();
    if (instant || colors.fadeDuration <= 0) {
        g->tint = want;
        fading = false;
        fadeTo = want;
        return;
    }
    // Without this the call from Update would restart the fade each frame. A tint changed from
    // elsewhere while no fade runs does not match, and so is faded back.
    if (want == fadeTo && (fading || g->tint == want)) return;
    // Starts from the tint now shown, so a fade interrupted halfway turns towards the new colour
    // without a jump.
    fadeFrom = g->tint;
    fadeTo = want;
    fadeElapsed = 0;
    fading = true;
}

void Button::OnEnable() {
    ApplyTint(true);
}

void Button::OnDisable() {
    // Forgets the pointer, so a button disabled while held does not come back looking pressed.
    pointerInside = pointerDown = false;
    ApplyTint(true);
}

void Button::Update() {
    ApplyTint(false);
    if (!fading) return;
    Graphic* g = Target();
    if (!g) return;
    fadeElapsed += GetEngine().time.unscaledDeltaTime;
    // With a fadeDuration of 0.1, 0.025 seconds elapsed gives t = 0.25; the clamp makes a long
    // frame end exactly on fadeTo.
    float t = Clamp01(fadeElapsed / colors.fadeDuration);
    g->tint = Color::Lerp(fadeFrom, fadeTo, t);
    if (t >= 1) fading = false;
}

void Button::Press() {
    if (!IsActiveAndEnabled() || !interactable) return;
    onClick.Invoke();
}

void Button::OnPointerDown(PointerEventData&) {
    pointerDown = true;
    ApplyTint(false);
}
void Button::OnPointerUp(PointerEventData&) {
    pointerDown = false;
    ApplyTint(false);
}
void Button::OnPointerEnter(PointerEventData&) {
    pointerInside = true;
    ApplyTint(false);
}
// pointerDown is left as it is, so coming back while still held shows the pressed colour again.
void Button::OnPointerExit(PointerEventData&) {
    pointerInside = false;
    ApplyTint(false);
}
void Button::OnPointerClick(PointerEventData&) {
    Press();
}

} // namespace kami
