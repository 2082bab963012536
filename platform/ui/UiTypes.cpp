// Registration of the UI components and records, in one place so bases come before the types
// that derive from them.
#include "platform/content/Assets.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace kami {

KAMI_REGISTER_TYPES {
    Register<Graphic>("Graphic")
        .Field("color", &Graphic::color)
        .Field("raycastTarget", &Graphic::raycastTarget);

    RegisterEnum<Image::Type>("Image.Type", {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}});
    RegisterEnum<Image::FillMethod>(
        "Image.FillMethod",
        {{"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}});
    Register<Image>("Image")
        .Base<Graphic>()
        .Field("sprite", &Image::sprite)
        .Field("type", &Image::type)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount)
        .Method("SetNativeSize", &Image::SetNativeSize);

    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", 0},
                                            {"UpperCenter", 1},
                                            {"UpperRight", 2},
                                            {"MiddleLeft", 3},
                                            {"MiddleCenter", 4},
                                            {"MiddleRight", 5},
                                            {"LowerLeft", 6},
                                            {"LowerCenter", 7},
                                            {"LowerRight", 8}});
    RegisterEnum<HorizontalWrapMode>("HorizontalWrapMode", {{"Wrap", 0}, {"Overflow", 1}});
    RegisterEnum<VerticalWrapMode>("VerticalWrapMode", {{"Truncate", 0}, {"Overflow", 1}});
    Register<Text>("Text")
        .Base<Graphic>()
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontFamily", &Text::fontFamily)
        .Field("fontSize", &Text::fontSize)
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("balanceLines", &Text::balanceLines)
        .Field("supportRichText", &Text::supportRichText)
        .Field("alignment", &Text::alignment)
        .Field("horizontalOverflow", &Text::horizontalOverflow)
        .Field("verticalOverflow", &Text::verticalOverflow);

    Register<PersistentCall>("PersistentCall")
        .Field("target", &PersistentCall::target)
        .Field("type", &PersistentCall::type)
        .Field("method", &PersistentCall::method)
        .Field("argument", &PersistentCall::argument);
    Register<ButtonClickedEvent>("ButtonClickedEvent").Field("calls", &ButtonClickedEvent::calls);
    Register<ColorBlock>("ColorBlock")
        .Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
        .Field("fadeDuration", &ColorBlock::fadeDuration);
    RegisterEnum<Button::Transition>("Button.Transition", {{"None", 0}, {"ColorTint", 1}});
    Register<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("transition", &Button::transition)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("colors", &Button::colors)
        .Field("onClick", &Button::onClick)
        .Method("Press", &Button::Press);

    // Pictures are loaded once as bytes; the renderer rasterises them at the size drawn.
    if (!Assets::HasLoader(Sprite::AssetKind))
        Assets::RegisterLoader(Sprite::AssetKind, [](const std::filesystem::path& file, std::string& error) {
            return std::static_pointer_cast<Asset>(Sprite::FromFile(file, error));
        });
    if (!Assets::HasLoader(Font::AssetKind))
        Assets::RegisterLoader(
            Font::AssetKind,
            [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<Asset> {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(file, ec)) {
                    error = "no font file " + file.string();
                    return nullptr;
                }
                auto font = std::make_shared<Font>();
                font->file = file;
                return font;
            });
}

} // namespace kami
