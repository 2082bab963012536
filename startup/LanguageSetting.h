#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"

#include <string>

// The start screen's controller. The game core uses only the language statics and the
// stored-language check; the start-up flow completes this class.
class LanguageSetting final : public kami::Component {
public:
    KAMI_ENUM(Language, English = 0, Chinese = 1, Japanese = 2);

    static inline Language language = Language::English;
    static inline int languageInt = 0;

    // Applies the language stored in the preferences ("Language"; English when absent).
    static void CheckLanguage();
    // Applies `index` (0 English, 1 Chinese, 2 Japanese) for this run without storing it; any
    // other index leaves the language as it is.
    static void Apply(int index);

    // The face of every text that names none, for the current `language`: the Traditional
    // Chinese face for Chinese, the Japanese face for English and Japanese. Installed as the text
    // widgets' chooser, so whoever sets the language, the faces follow.
    [[nodiscard]] static const std::string& FontFamily();
};
