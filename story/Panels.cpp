/*
 * Registers the settings panel type and its static vibration switch by name.
 */
#include "platform/engine/TypeRegistry.h"
#include "story/NewSettingsScrip.h"

KAMI_REGISTER_TYPES {
    kami::Register<NewSettingsScrip>("NewSettingsScrip").Static("hasVibrate", &NewSettingsScrip::hasVibrate);
}
