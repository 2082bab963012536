#pragma once

#include "platform/engine/Component.h"

// A drop target of a scene; the rest of it is still to be built. The game core only needs its object.
class ScenePuzzles final : public kami::Component {};
