#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/EnumList.h"
#include "startup/LanguageSetting.h"

#include <functional>
#include <string>
#include <vector>

namespace kami {
class Image;
class Text;
} // namespace kami

// Puts a fixed caption into the current language: its text in English, Chinese or Japanese and
// the face for it. A face is named by its family (fontE for English, fontC for Chinese and
// Japanese); an empty family leaves the text on the language's default face.
class CheckLanguage final : public kami::Component {
public:
    KAMI_ENUM(Type, None = 0, ObjectName = 1, Background = 2, ChangeFont = 3, StoreText = 4, ChapterNum = 5,
              InArray = 6, OnShow = 7);

    Type type = Type::None;
    kami::Ref<kami::Text> text;
    std::string fontE;
    std::string fontC;
    std::string textE, textC, textJP;
    kami::Ref<kami::Image> chapterImage;
    // Developer aid: faces cycled by CheckChrInfo and the label that names the current one.
    std::vector<std::string> testFont;
    kami::Ref<kami::Text> testText;

    // Whether a face draws a character; installed by the renderer (none headless: no glyph known).
    using GlyphProbe = std::function<bool(const std::string& family, char32_t c)>;
    static inline GlyphProbe glyphProbe;

    void ForceInitiate();
    void Reset();
    [[nodiscard]] std::string GetText() const;
    void CheckChrInfo();

    void Awake() override;
    void Start() override;
    void OnEnable() override;

    // ---- state, readable by tests
    bool fontSet = false;
    LanguageSetting::Language languageSet = LanguageSetting::Language::English;
    bool textSet = false;
    bool english = true;
    int times = 0;
    int fontCount = 0;

private:
    void TakeOwnText();
    void FontRule();
    void Apply();
    void NextTestFont(const char* prefix);
    [[nodiscard]] static bool IsDivisble(int x, int n) { return x != 0 && x % n == 0; }
};
