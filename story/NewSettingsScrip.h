#pragma once

#include "platform/engine/Component.h"

// The settings panel; the rest of it is still to be built. The dialogue lines read its vibration switch.
class NewSettingsScrip final : public kami::Component {
public:
    // Above 0: the device may vibrate; below 0: it may not. Mirrors the preference "Vibrate".
    static inline int hasVibrate = 1;
    [[nodiscard]] static bool CheckVibrate() { return hasVibrate > 0; }
};
