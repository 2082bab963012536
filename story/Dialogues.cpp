/*
 * Returns a line's text for the current language number, falling back to English for an empty
 * translation and for a number outside the list.
 */
#include "story/Dialogues.h"

#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"
#include "startup/LanguageSetting.h"

const std::string& Dialogues::GetLanguage() {
    if (languages.empty()) {
        // Positions match the language number: 0 reads dialogueE, 1 dialogueC, 2 dialogueJP, so
        // the order must stay.
        languages = {dialogueE, dialogueC.empty() ? dialogueE : dialogueC,
                     dialogueJP.empty() ? dialogueE : dialogueJP};
    }
    const int index = LanguageSetting::languageInt;
    if (index < 0 || index >= static_cast<int>(languages.size())) {
        kami::Log::Once("dialogue-language:" + std::to_string(index), kami::LogLevel::Warning,
                        "no dialogue text for language number " + std::to_string(index) +
                            "; English is shown");
        return languages[0];
    }
    return languages[index];
}

KAMI_REGISTER_TYPES {
    kami::Register<Dialogues>("Dialogues").KAMI_FIELD(dialogueE).KAMI_FIELD(dialogueC).KAMI_FIELD(dialogueJP);
}
