// The developer inspector edits a component's fields through the type registry as the panel does:
// numbers, booleans, texts and enumerations by member name are set, and what cannot be typed in
// (a picture, a value of the wrong kind) is refused with a reason and leaves the field as it was.
#include "platform/app/Inspector.h"
#include "platform/engine/Engine.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/engine/Value.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace {

using kami::Value;

TEST(Inspector, SetsFieldsThroughTheRegistryAndRefusesWhatDoesNotFit) {
    kami::Engine engine;
    kami::Node* node = engine.CreateRoot("Label");
    auto* text = node->AddComponent<kami::Text>();
    auto* image = engine.CreateRoot("Picture")->AddComponent<kami::Image>();
    struct Case {
        kami::Component* component;
        const char* type;
        const char* field;
        Value value;
        bool accepted;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {text, "Text", "text", Value::String("edited"), true, [&] { return text->text == "edited"; }},
        {text, "Text", "fontSize", Value::Int(61), true, [&] { return text->fontSize == 61; }},
        {image, "Image", "fillAmount", Value::Float(0.25), true, [&] { return image->fillAmount == 0.25f; }},
        {image, "Graphic", "raycastTarget", Value::Bool(false), true, [&] { return !image->raycastTarget; }},
        {text, "Text", "alignment", Value::Enum("LowerRight", 8), true,
         [&] { return text->alignment == kami::TextAnchor::LowerRight; }},
        {text, "Text", "alignment", Value::String("Nowhere"), false,
         [&] { return text->alignment == kami::TextAnchor::LowerRight; }},
        {text, "Text", "fontSize", Value::String("big"), false, [&] { return text->fontSize == 61; }},
        {image, "Image", "sprite", Value::String("sprites/ui/bag-slot.svg"), false,
         [&] { return !image->sprite; }},
    };
    for (const Case& c : cases) {
        const kami::TypeInfo* info = kami::TypeRegistry::Find(c.type);
        ASSERT_NE(info, nullptr) << c.type;
        const kami::FieldInfo* field = info->FindField(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        std::string error;
        EXPECT_EQ(kami::Inspector::SetField(*c.component, *field, c.value, error), c.accepted)
            << c.field << " = " << c.value.ToString() << ": " << error;
        if (!c.accepted) EXPECT_FALSE(error.empty()) << c.field << ": a refusal says why";
        EXPECT_TRUE(c.holds()) << c.field << " after " << c.value.ToString();
    }
}

} // namespace
