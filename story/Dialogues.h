#pragma once

#include <string>
#include <vector>

// The text of one dialogue line in the game's three languages.
struct Dialogues {
    std::string dialogueE;
    std::string dialogueC;
    std::string dialogueJP;

    // The text for the current language. The per-language list is built on first use, with an
    // empty translation standing in by the English text; later edits of the three fields are
    // not seen, a change of language is.
    [[nodiscard]] const std::string& GetLanguage();

private:
    std::vector<std::string> languages;
};
