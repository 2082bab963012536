#pragma once

#include "platform/engine/Component.h"
#include "puzzles/GameItem.h"
#include "story/NewNotify.h"

namespace kami {
class Button;
}

// The hint button: events of the game queue a hint; the next frame the button shows, and
// pressing it asks or tells that hint through the notification box. With hints switched off
// only the ordinary hints get through, never the obvious ones.
class HintManager final : public kami::Component {
public:
    using HintType = NewNotify::HintType;

    kami::Ref<NewNotify> notifyScript;
    kami::Ref<kami::Button> newHintBtn;
    static inline bool hintToMM = false;
    static inline bool hintsEnabled = true;
    static inline HintType obviousHint = HintType::None;
    static inline HintType hintType = HintType::None;
    HintType displayHintType = HintType::None;
    bool displaySelfReset = false;

    static void SetHintType(HintType type, HintType obviousType, GameItem::GameItemNames itemName);
    void ShowHint();
    void ResetHint();
    void SetHintBtn();
    static void SetHintMM(bool b) { hintToMM = b; }

    void Start() override;
    void Update() override;

private:
    void ShowButton(bool on);
    [[nodiscard]] bool ButtonShown() const;
};
