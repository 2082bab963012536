#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLayout.h"

#include <functional>
#include <memory>
#include <string>

namespace kami {

// A text widget: UTF-8 text drawn inside its node's rect, with rich-text colour tags.
class Text final : public Graphic {
public:
    Text() { color = {50.0f / 255, 50.0f / 255, 50.0f / 255, 1}; }

    std::string text;
    // A font file to prefer; otherwise `fontFamily` through the system's fonts (empty: the
    // default family). Characters the chosen face lacks come from the fallback chain.
    std::shared_ptr<Font> font;
    std::string fontFamily;
    int fontSize = 14; // canvas units
    float lineSpacing = 1;
    bool supportRichText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    // Wrapped lines as even as the width allows (speech bubbles), instead of each filled in turn.
    bool balanceLines = false;

    // The family of texts that name none. Until the game installs a chooser it is the Japanese
    // face of the CJK family, which draws English and Japanese well; the game's chooser follows
    // the language, so that Chinese is drawn with the Traditional Chinese face and its own glyph
    // forms. Asked at every layout: whatever changes the language changes the face.
    static constexpr const char* japaneseFamily = "Noto Sans CJK JP";
    static constexpr const char* chineseFamily = "Noto Sans CJK TC";
    using FamilyChooser = const std::string& (*)();
    static void SetDefaultFamilyChooser(FamilyChooser chooser) { ChooserStorage() = chooser; }

    // The size the text needs in canvas units: its widest line unwrapped, and its height when
    // wrapped inside the rect's current width (what a bubble that fits its text is sized by).
    // Zero until a renderer has installed a measurer.
    [[nodiscard]] float PreferredWidth() const;
    [[nodiscard]] float PreferredHeight() const;
    // The size the text needs when wrapped in `width` (negative: unwrapped): its widest line and
    // its height.
    [[nodiscard]] Vector2 PreferredSize(float width) const;
    // Installed by the renderer: lays `text` out at scale 1 in `width` (negative: no wrapping)
    // and returns the size it needs.
    using Measurer = std::function<Vector2(const Text& text, float width)>;
    static void SetMeasurer(Measurer m) { MeasurerStorage() = std::move(m); }
    [[nodiscard]] static const std::string& DefaultFamily() {
        static const std::string fallback = japaneseFamily;
        const FamilyChooser chooser = ChooserStorage();
        return chooser ? chooser() : fallback;
    }

private:
    static Measurer& MeasurerStorage() {
        static Measurer m;
        return m;
    }
    static FamilyChooser& ChooserStorage() {
        static FamilyChooser chooser = nullptr;
        return chooser;
    }
};

} // namespace kami
