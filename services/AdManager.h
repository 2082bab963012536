#pragma once

#include "platform/engine/Component.h"

// The advertising gate; the advertising issue builds it. Other parts reach it through the game
// manager.
class AdManager final : public kami::Component {};
