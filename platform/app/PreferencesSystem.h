#pragma once

#include "platform/engine/Engine.h"

namespace kami {

// Writes the preferences (and the record of read lines) at the end of each frame in which they
// changed, so that a crash loses at most that frame's changes. The engine itself knows nothing of
// persistence: the app installs this.
class PreferencesSystem final : public EngineSystem {
public:
    explicit PreferencesSystem(Engine&) {}
    void EndFrame() override;
};

// Gives `engine` its preferences writer (once; it lives and dies with the engine).
void InstallPreferences(Engine& engine);

} // namespace kami
