#pragma once

#include "platform/engine/Component.h"

// A drop target of a scene; the puzzles issue builds it. The game core only needs its object.
class ScenePuzzles final : public kami::Component {};
