#include "startup/LanguageSetting.h"

#include "platform/engine/TypeRegistry.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Text.h"

void LanguageSetting::CheckLanguage() {
    int stored = kami::Preferences::GetInt("Language", 0);
    if (stored < 0 || stored > 2) stored = 0;
    languageInt = stored;
    language = static_cast<Language>(stored);
}

void LanguageSetting::Apply(int index) {
    if (index < 0 || index > 2) return;
    languageInt = index;
    language = static_cast<Language>(index);
}

const std::string& LanguageSetting::FontFamily() {
    static const std::string chinese = kami::Text::chineseFamily;
    static const std::string japanese = kami::Text::japaneseFamily;
    return language == Language::Chinese ? chinese : japanese;
}

KAMI_REGISTER_TYPES {
    kami::Text::SetDefaultFamilyChooser(&LanguageSetting::FontFamily);
    kami::RegisterEnum<LanguageSetting::Language>("LanguageSetting.Language");
    kami::Register<LanguageSetting>("LanguageSetting").KAMI_STATIC(languageInt).KAMI_STATIC(language);
}
