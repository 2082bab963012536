#include "platform/app/WindowPlacement.h"
#include "platform/store/Files.h"
#include "platform/store/Preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace kami;

namespace {

class Placement : public ::testing::Test {
protected:
    Placement() {
        char tmpl[] = "/tmp/kamishibai-window-XXXXXX";
        dir = ::mkdtemp(tmpl);
        PersistentData::SetDirectory(dir);
        Preferences::Reload();
    }
    ~Placement() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    Preferences::Owner prefs;
    std::string dir;
};

TEST_F(Placement, AStoredPlacementComesBackAtTheNextStart) {
    WindowPlacement p;
    p.x = 120, p.y = -40, p.width = 720, p.height = 1280, p.hasPosition = true, p.fullscreen = true;
    p.Store();
    Preferences::Save();
    Preferences::Reload(); // as a new process reads the file
    const WindowPlacement back = WindowPlacement::Load(540, 960);
    EXPECT_EQ(back.x, 120);
    EXPECT_EQ(back.y, -40);
    EXPECT_EQ(back.width, 720);
    EXPECT_EQ(back.height, 1280);
    EXPECT_TRUE(back.hasPosition);
    EXPECT_TRUE(back.fullscreen);
}

TEST_F(Placement, BadStoredValuesFallBackToTheDefaults) {
    struct Case {
        std::map<std::string, int> stored;
        int width, height;
        bool hasPosition, fullscreen;
    };
    const Case cases[] = {
        {{}, 540, 960, false, false}, // nothing stored
        {{{"Window.Width", 0}, {"Window.Height", 1280}}, 540, 960, false, false},
        {{{"Window.Width", 720}, {"Window.Height", 99999}}, 540, 960, false, false},
        {{{"Window.Width", -5}, {"Window.Height", -5}}, 540, 960, false, false},
        {{{"Window.X", 10}}, 540, 960, false, false}, // half a position is none
        {{{"Window.X", 10}, {"Window.Y", 1 << 30}}, 540, 960, false, false},
        {{{"Window.Fullscreen", 7}}, 540, 960, false, false},
        {{{"Window.Fullscreen", 1}, {"Window.Width", 300}, {"Window.Height", 500}}, 300, 500, false, true},
    };
    for (const Case& c : cases) {
        Preferences::DeleteAll();
        std::string trace;
        for (const auto& [k, v] : c.stored) {
            Preferences::SetInt(k, v);
            trace += k + "=" + std::to_string(v) + " ";
        }
        SCOPED_TRACE(trace);
        const WindowPlacement p = WindowPlacement::Load(540, 960);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.hasPosition, c.hasPosition);
        EXPECT_EQ(p.fullscreen, c.fullscreen);
    }
}

} // namespace
