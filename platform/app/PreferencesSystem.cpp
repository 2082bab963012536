/*
 * Hands each frame's end to the two stores' own Save calls, preferences first, then read lines.
 */
#include "platform/app/PreferencesSystem.h"

#include "platform/store/Preferences.h"
#include "platform/store/ReadLines.h"

namespace kami {

void PreferencesSystem::EndFrame() {
    Preferences::Save();
    ReadLines::Save();
}

void InstallPreferences(Engine& engine) {
    (void)engine.EnsureSystem<PreferencesSystem>();
}

} // namespace kami
