#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <vector>

// The tall-screen layout: on screens at least twice as high as wide, shrinks some rectangles and
// moves others to the right.
class ResizeToFit final : public kami::Component {
public:
    kami::Vector3 downScaleSize;
    std::vector<kami::Ref<kami::Node>> uiRT;
    kami::Vector2 offsetToRight;
    std::vector<kami::Ref<kami::Node>> uiRTRight;
    static inline bool isOffset = false;

    void Awake() override;
};
