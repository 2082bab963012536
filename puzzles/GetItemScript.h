#pragma once

#include "platform/engine/Component.h"

// The item pop-up of a chapter; the pop-up issue builds it. The game core shows its object.
class GetItemScript final : public kami::Component {};
