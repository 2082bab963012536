/*
 * Gives a caption its face and wording from LanguageSetting::language, each applied once and then
 * latched by fontSet and textSet. Awake may set the face early, Start acts according to type, and
 * OnEnable repeats the work for OnShow objects after a language change. ForceInitiate and Reset
 * clear latches on request so that Apply works again. CheckChrInfo is separate from this flow and
 * steps through test faces.
 */
#include "startup/CheckLanguage.h"

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {

bool NonEnglish() {
    return LanguageSetting::language != LanguageSetting::Language::English;
}

} // namespace

void CheckLanguage::TakeOwnText() {
    if (!text) text = GetComponent<kami::Text>();
}

void CheckLanguage::FontRule() {
    if (fontSet) return;
    // Other types return with fontSet still false, so their face stays untouched and each later
    // Apply comes through here again.
    if (type != Type::None && type != Type::ChangeFont && type != Type::InArray && type != Type::OnShow)
        return;
    TakeOwnText();
    if (kami::Text* t = text.Get()) t->fontFamily = NonEnglish() ? fontC : fontE;
    // Latched even when no text was found; only Reset or a language change seen by OnEnable opens
    // it again.
    fontSet = true;
}

void CheckLanguage::Apply() {
    if (!fontSet) FontRule();
    if (textSet) return;
    if (kami::Text* t = text.Get()) {
        switch (LanguageSetting::language) {
        case LanguageSetting::Language::English:
            t->text = textE;
            break;
        case LanguageSetting::Language::Chinese:
            t->text = textC;
            break;
        case LanguageSetting::Language::Japanese:
            t->text = textJP;
            break;
        }
    }
    textSet = true;
}

void CheckLanguage::Awake() {
    languageSet = LanguageSetting::language;
    // A text assigned in the content skips the font rule here. For ChangeFont this decides the
    // pairing: an assigned text gets its face in Start, a text taken here already has it.
    if (!text) FontRule();
}

void CheckLanguage::Start() {
    switch (type) {
    case Type::None:
    case Type::OnShow:
        Apply();
        break;
    case Type::ObjectName:
        // Kept as the game has always done it: other components find such objects by this name.
        GetNode()->name = NonEnglish() ? textE : textC;
        break;
    case Type::ChangeFont:
        // The reverse of the font rule's pairing; an object whose text was taken at creation
        // already has its face.
        if (!fontSet) {
            if (kami::Text* t = text.Get()) t->fontFamily = NonEnglish() ? fontE : fontC;
            fontSet = true;
        }
        break;
    default:
        break;
    }
}

void CheckLanguage::OnEnable() {
    // The first enable comes with creation; only a later one can follow a language change.
    if (type != Type::OnShow || languageSet == LanguageSetting::language) return;
    // Both latches must be cleared first, or Apply would return without changing anything.
    fontSet = false;
    textSet = false;
    Apply();
    languageSet = LanguageSetting::language;
}

// Redoes the wording only; a face that is already latched stays.
void CheckLanguage::ForceInitiate() {
    textSet = false;
    Apply();
}

void CheckLanguage::Reset() {
    // Taken here because the font rule skips some types, which would otherwise reach Apply without
    // a text.
    TakeOwnText();
    textSet = false;
    fontSet = false;
    Apply();
}

std::string CheckLanguage::GetText() const {
    // Kept as the game has always done it (content relies on the pairing).
    return NonEnglish() ? textE : textC;
}

void CheckLanguage::NextTestFont(const char* prefix) {
    kami::Text* t = text.Get();
    if (testFont.empty()) {
        if (t) t->text = std::string(prefix) + std::to_string(times);
        return;
    }
    // Steps before reading, so the caller must keep fontCount below the last index. CheckChrInfo
    // does so by wrapping to -1: with three faces, 2 becomes -1 and the next face is number 0.
    fontCount = fontCount + 1;
    const std::string& face = testFont[static_cast<std::size_t>(fontCount)];
    if (t) {
        t->fontFamily = face;
        t->text = std::string(prefix) + face + std::to_string(times);
    }
    if (kami::Text* label = testText.Get()) label->text = face;
}

void CheckLanguage::CheckChrInfo() {
    TakeOwnText();
    kami::Text* t = text.Get();
    if (!t) return;
    const int last = static_cast<int>(testFont.size()) - 1;
    auto wrap = [&] {
        if (fontCount >= last) fontCount = -1;
    };
    t->text = "測試測試... " + std::to_string(times);
    // The counter picks the steps below: at 6 both the 2 and 3 steps run and the second face
    // stays, at 30 all three run, at 1 none does.
    times = times + 1;
    wrap();
    if (times % 2 == 0) {
        NextTestFont("再試！");
        wrap();
    }
    if (IsDivisble(times, 3)) {
        NextTestFont("再試看看！");
        wrap();
    }
    if (IsDivisble(times, 5)) NextTestFont("再試，別放棄！");
    // Without a probe the glyph counts as not drawn and the text turns white; red means the face
    // has it.
    const bool has = glyphProbe && glyphProbe(t->fontFamily, U'再');
    t->color = has ? kami::Color{1, 0, 0, 1} : kami::Color{1, 1, 1, 1};
    // Hidden and shown again, so the label is laid out anew.
    kami::Node* n = t->GetNode();
    n->SetActive(false);
    n->SetActive(true);
}

KAMI_REGISTER_TYPES {
    kami::RegisterEnum<CheckLanguage::Type>("CheckLanguage.Type");
    kami::Register<CheckLanguage>("CheckLanguage")
        .KAMI_FIELD(type)
        .KAMI_FIELD(text)
        .KAMI_FIELD(fontE)
        .KAMI_FIELD(fontC)
        .KAMI_FIELD(textE)
        .KAMI_FIELD(textC)
        .KAMI_FIELD(textJP)
        .KAMI_FIELD(chapterImage)
        .KAMI_FIELD(testFont)
        .KAMI_FIELD(testText)
        .KAMI_RUNTIME(fontSet)
        .KAMI_RUNTIME(textSet)
        .KAMI_RUNTIME(times)
        .KAMI_RUNTIME(fontCount)
        .KAMI_METHOD(ForceInitiate)
        .KAMI_METHOD(Reset)
        .KAMI_METHOD(CheckChrInfo);
}
