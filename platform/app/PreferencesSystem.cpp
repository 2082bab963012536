#include "platform/app/PreferencesSystem.h"

#include "platform/store/Preferences.h"

namespace kami {

void PreferencesSystem::EndFrame() {
    Preferences::Save();
}

void InstallPreferences(Engine& engine) {
    (void)engine.EnsureSystem<PreferencesSystem>();
}

} // namespace kami
