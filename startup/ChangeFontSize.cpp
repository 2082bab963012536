/*
 * The text found at creation gets newFontSize at each enable outside English; the earlier size is
 * not stored, so nothing here puts it back.
 */
#include "startup/ChangeFontSize.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"

void ChangeFontSize::Awake() {
    textComp = GetComponent<kami::Text>();
}

void ChangeFontSize::OnEnable() {
    kami::Text* t = textComp.Get();
    if (!t || LanguageSetting::language == LanguageSetting::Language::English) return;
    if (t->fontSize != newFontSize) t->fontSize = newFontSize;
}

KAMI_REGISTER_TYPES {
    kami::Register<ChangeFontSize>("ChangeFontSize").KAMI_FIELD(newFontSize).KAMI_RUNTIME(textComp);
}
