// Registration of the UI components and records, in one place so bases come before the types
// that derive from them.
#include "platform/content/Assets.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace kami {

// Describes the UI types to the type registry and installs the loaders for pictures and fonts.
// Graphic is registered ahead of Image and Text, which name it as their base, and enums and nested
// records come ahead of the types that hold them. Button also carries a check that reports click
// handlers which do not hold up. A loader is added only when its asset kind has none, so one
// installed earlier stays in place.
KAMI_REGISTER_TYPES {
    Register<Graphic>("Graphic").KAMI_FIELD(color).KAMI_FIELD(raycastTarget);

    RegisterEnum<Image::Type>("Image.Type");
    RegisterEnum<Image::FillMethod>("Image.FillMethod");
    Register<Image>("Image")
        .Base<Graphic>()
        .KAMI_FIELD(sprite)
        .KAMI_FIELD(type)
        .KAMI_FIELD(preserveAspect)
        .KAMI_FIELD(fillMethod)
        .KAMI_FIELD(fillOrigin)
        .KAMI_FIELD(fillClockwise)
        .KAMI_FIELD(fillAmount)
        .KAMI_METHOD(SetNativeSize);

    RegisterEnum<TextAnchor>("TextAnchor");
    RegisterEnum<HorizontalWrapMode>("HorizontalWrapMode");
    RegisterEnum<VerticalWrapMode>("VerticalWrapMode");
    Register<Text>("Text")
        .Base<Graphic>()
        .KAMI_FIELD(text)
        .KAMI_FIELD(font)
        .KAMI_FIELD(fontFamily)
        .KAMI_FIELD(fontSize)
        .KAMI_FIELD(lineSpacing)
        .KAMI_FIELD(balanceLines)
        .KAMI_FIELD(supportRichText)
        .KAMI_FIELD(alignment)
        .KAMI_FIELD(horizontalOverflow)
        .KAMI_FIELD(verticalOverflow);

    Register<PersistentCall>("PersistentCall")
        .KAMI_FIELD(target)
        .KAMI_FIELD(type)
        .KAMI_FIELD(method)
        .KAMI_FIELD(argument);
    Register<ButtonClickedEvent>("ButtonClickedEvent").KAMI_FIELD(calls);
    Register<ColorBlock>("ColorBlock")
        .KAMI_FIELD(normalColor)
        .KAMI_FIELD(highlightedColor)
        .KAMI_FIELD(pressedColor)
        .KAMI_FIELD(disabledColor)
        .KAMI_FIELD(colorMultiplier)
        .KAMI_FIELD(fadeDuration);
    RegisterEnum<Button::Transition>("Button.Transition");
    Register<Button>("Button")
        .KAMI_FIELD(interactable)
        .KAMI_FIELD(transition)
        .KAMI_FIELD(targetGraphic)
        .KAMI_FIELD(colors)
        .KAMI_FIELD(onClick)
        .KAMI_METHOD(Press)
        .Check([](const Button& b, std::vector<std::string>& problems) {
            // Goes through all the handlers, so one bad one does not hide the next. `why` starts
            // empty for each, and the message names the handler by type and method.
            for (const PersistentCall& call : b.onClick.calls)
                if (std::string why; !call.Check(&why))
                    problems.push_back("click handler " + call.type + "." + call.method + ": " + why);
        });

    // Pictures are loaded once as bytes; the renderer rasterises them at the size drawn.
    if (!Assets::HasLoader(Sprite::AssetKind))
        Assets::RegisterLoader(Sprite::AssetKind, [](const std::filesystem::path& file, std::string& error) {
            // A failed load stays null through the cast, with the reason in `error`.
            return std::static_pointer_cast<Asset>(Sprite::FromFile(file, error));
        });
    if (!Assets::HasLoader(Font::AssetKind))
        Assets::RegisterLoader(
            Font::AssetKind,
            [](const std::filesystem::path& file, std::string& error) -> std::shared_ptr<Asset> {
                // With an error code the file test does not throw on a file system error; it
                // returns false and ends in the same message.
                std::error_code ec;
                // A directory is refused as well as a missing path.
                if (!std::filesystem::is_regular_file(file, ec)) {
                    error = "no font file " + file.string();
                    return nullptr;
                }
                auto font = std::make_shared<Font>();
                // Only the path is kept. The contents are not opened here, so a damaged font file
                // still yields a Font.
                font->file = file;
                return font;
            });
}

} // namespace kami
