#pragma once

#include "platform/engine/Component.h"

namespace kami {
class Text;
}

// Gives a caption another size whenever the language is not English (Chinese and Japanese
// lettering needs less or more room). English leaves the size as it is.
class ChangeFontSize final : public kami::Component {
public:
    int newFontSize = 0;
    kami::Ref<kami::Text> textComp;

    void Awake() override;
    void OnEnable() override;
};
