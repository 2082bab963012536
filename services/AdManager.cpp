#include "services/AdManager.h"

#include "platform/engine/TypeRegistry.h"

KAMI_REGISTER_TYPES {
    kami::Register<AdManager>("AdManager");
}
