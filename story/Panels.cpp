#include "platform/engine/TypeRegistry.h"
#include "story/NewSettingsScrip.h"

KAMI_REGISTER_TYPES {
    kami::Register<NewSettingsScrip>("NewSettingsScrip").KAMI_STATIC(hasVibrate);
}
