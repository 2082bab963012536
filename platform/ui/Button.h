#pragma once

#include "platform/engine/EnumList.h"
#include "platform/engine/Value.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerEventData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kami {

struct MethodInfo;

// A handler bound in content: call `method` of the component `type` on `target` (or, with
// type "Node", SetActive on the node itself) with `argument`.
struct PersistentCall {
    Ref<Node> target;
    std::string type;
    std::string method;
    Value argument;

    // Returns false and says why when the target, component or method is missing or the
    // argument does not fit.
    bool Invoke(std::string* error = nullptr) const;
    // Finds what Invoke would call and checks the argument fits, without calling it.
    bool Check(std::string* error = nullptr) const;

private:
    // The component and method the call names; false and why when either is missing. A node's
    // own SetActive gives no component.
    bool Resolve(Component*& component, const MethodInfo*& method, std::string* error) const;
};

// The click handlers of a button: the calls bound in content, then the listeners added in code.
class ButtonClickedEvent {
public:
    using ListenerId = std::uint64_t;

    ButtonClickedEvent() = default;
    // Copies carry the content's calls only: listeners added in code belong to the original.
    ButtonClickedEvent(const ButtonClickedEvent& o) : calls(o.calls) {}
    ButtonClickedEvent& operator=(const ButtonClickedEvent& o) {
        calls = o.calls;
        return *this;
    }

    std::vector<PersistentCall> calls;

    ListenerId AddListener(std::function<void()> listener);
    // A listener with a key (its owner and a name), so that the owner can take it off again
    // without keeping the id: AddListener(this, "NextDialogue", ...), RemoveListener(this, "NextDialogue").
    ListenerId AddListener(const void* owner, std::string name, std::function<void()> listener);
    void RemoveListener(ListenerId id);
    // Removes every listener added with this key.
    void RemoveListener(const void* owner, std::string_view name);
    // Removes every listener added in code; calls bound in content stay, as they are part of
    // the screen.
    void RemoveAllListeners();
    [[nodiscard]] std::size_t ListenerCount() const { return listeners.size(); }

    void Invoke();

private:
    struct Listener {
        ListenerId id;
        const void* owner;
        std::string name;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners;
    ListenerId nextId = 1;
};

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    // Under a resting mouse: warmed, as paper under a lamp.
    Color highlightedColor{1, 222.0f / 255, 178.0f / 255, 1};
    Color pressedColor{200.0f / 255, 200.0f / 255, 200.0f / 255, 1};
    Color disabledColor{200.0f / 255, 200.0f / 255, 200.0f / 255, 128.0f / 255};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

// A button: clicks (press and release on it) call its handlers while it is interactable, and
// its target graphic is tinted for the normal, highlighted (a mouse over it), pressed and disabled
// states.
class Button final : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerClickHandler {
public:
    KAMI_ENUM(Transition, None = 0, ColorTint = 1);

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Ref<Graphic> targetGraphic; // none: the graphic on the button's own node
    ColorBlock colors;
    ButtonClickedEvent onClick;

    [[nodiscard]] bool IsInteractable() const { return interactable; }
    // Same as a click by the player (scenario drivers, keyboard shortcuts).
    void Press();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;

private:
    [[nodiscard]] Graphic* Target() const;
    [[nodiscard]] Color StateColor() const;
    void ApplyTint(bool instant);

    bool pointerInside = false;
    bool pointerDown = false;
    Color fadeFrom{1, 1, 1, 1};
    Color fadeTo{1, 1, 1, 1};
    float fadeElapsed = 0;
    bool fading = false;
};

} // namespace kami
