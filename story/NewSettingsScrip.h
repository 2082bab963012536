#pragma once

#include "platform/engine/Component.h"

// The settings panel; the settings issue builds it.
class NewSettingsScrip final : public kami::Component {};
