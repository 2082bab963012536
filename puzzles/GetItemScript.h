#pragma once

#include "platform/engine/Component.h"

// The item pop-up of a chapter; the rest of it is still to be built. The game core shows its object.
class GetItemScript final : public kami::Component {};
