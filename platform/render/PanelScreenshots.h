#pragma once

#include "platform/engine/Engine.h"

#include <functional>
#include <string>

namespace kami {

// Screenshots of a run without a window that show the developer panels over the game, as the
// window of a development run shows them.
[[nodiscard]] std::function<bool(const std::string& file, std::string& error)>
MakePanelScreenshots(Engine& engine);

} // namespace kami
