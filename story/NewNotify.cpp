#include "story/NewNotify.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

void NewNotify::Start() {
    if (initiated) return;
    initiated = true;
    if (rectTransform) rectTransform->SetActive(false);
}

bool NewNotify::IsShown() const {
    return rectTransform && rectTransform->ActiveInHierarchy();
}

void NewNotify::Open(Source source) {
    notifySource = source;
    if (rectTransform) rectTransform->SetActive(true);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<NewNotify::Source>("NewNotify.Source");
    kami::Register<NewNotify>("NewNotify")
        .KAMI_FIELD(rectTransform)
        .KAMI_RUNTIME(notifySource)
        .KAMI_RUNTIME(initiated);
}
