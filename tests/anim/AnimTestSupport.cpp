#include "tests/anim/AnimTestSupport.h"

#include "platform/content/Assets.h"
#include "platform/engine/Log.h"

#include <gtest/gtest.h>

KAMI_REGISTER_TYPES {
    kami::Register<Probe>("Probe")
        .Field("value", &Probe::value)
        .Field("count", &Probe::count)
        .Field("flag", &Probe::flag)
        .Field("offset", &Probe::offset)
        .Field("color", &Probe::color)
        .Field("sprite", &Probe::sprite)
        .Method("Hit", &Probe::Hit)
        .Method("Ping", &Probe::Ping)
        .Method("Say", &Probe::Say)
        .Method("Leave", &Probe::Leave);
    kami::Register<OtherProbe>("OtherProbe").Method("Ping", &OtherProbe::Ping);
    kami::Register<Driver>("Driver");
    if (!kami::Assets::HasLoader("sprite"))
        kami::Assets::RegisterLoader("sprite", [](const std::filesystem::path&, std::string&) {
            // Ignores the path and returns a fresh TestSprite, so sprite references need no image
            // file.
            return std::static_pointer_cast<kami::Asset>(std::make_shared<TestSprite>());
        });
}

std::string FixtureRoot() {
    return ANIM_FIXTURES;
}

std::shared_ptr<kami::AnimatorController> ParseOrFail(const std::string& yaml) {
    std::string error;
    auto c = kami::AnimationLoader::ParseController(yaml, "test.yaml", error);
    // EXPECT_TRUE records the failure but does not stop the test, so the caller can still receive
    // null.
    EXPECT_TRUE(c) << error;
    return c;
}

namespace {
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
} // namespace

LogCapture::LogCapture() {
    Lines().clear();
    kami::Log::SetQuiet(true);
    kami::Log::SetSink([](kami::LogLevel level, std::string_view m) {
        // Info messages are dropped; Take returns only the other levels.
        if (level != kami::LogLevel::Info) Lines().emplace_back(m);
    });
}

LogCapture::~LogCapture() {
    kami::Log::SetSink(nullptr);
    kami::Log::SetQuiet(false);
    Lines().clear();
}

std::vector<std::string> LogCapture::Take() {
    auto out = std::move(Lines());
    // A moved-from vector has an unspecified content, so clearing it makes the next Take start
    // empty.
    Lines().clear();
    return out;
}
