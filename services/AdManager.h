#pragma once

#include "platform/engine/Component.h"

// The advertising gate; the rest of it is still to be built. Other parts reach it through the game
// manager.
class AdManager final : public kami::Component {};
