// kamishibai-save as a user runs it.
#include "platform/store/Files.h"
#include "tests/save/SaveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using savetest::Fixture;
using savetest::FixturePath;

namespace {

// Runs the built tool through the shell and keeps its two output streams in files, so that the
// tests judge it by exit status and text alone.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kami-save-tool-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool with `args`; returns its exit status, with its output in out and err.
    int Run(const std::string& args) {
        // The arguments go to the shell as they are, so callers must put paths through Quoted. The
        // output files lie in the test's directory and are overwritten by each run.
        std::string command = std::string("'") + KAMISHIBAI_SAVE_TOOL + "' " + args + " >'" +
                              (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
        int status = std::system(command.c_str());
        out = kami::ReadFile(dir / "out").value_or("");
        err = kami::ReadFile(dir / "err").value_or("");
        // A command that did not end by a normal exit gives -1, which cannot be mistaken for the
        // 0, 1 or 2 that the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Single quotes keep spaces and shell characters in a path literal. The path itself must not
    // contain a single quote.
    std::string Quoted(const fs::path& p) const { return "'" + p.string() + "'"; }

    fs::path dir;
    std::string out, err;
};

} // namespace

// Checks both directions against the same pair of files: dump must give the exact JSON, and make
// must turn that JSON back into the exact bytes. A value lost or reordered either way shows as a
// difference.
TEST_F(ToolTest, DumpAndMakeMatchTheVectors) {
    for (const auto& name : savetest::kVectors) {
        ASSERT_EQ(Run("dump " + Quoted(FixturePath(name + ".bin"))), 0) << err;
        EXPECT_EQ(out, Fixture(name + ".json")) << name;
        EXPECT_TRUE(err.empty());
        fs::path made = dir / (name + ".bin");
        ASSERT_EQ(Run("make " + Quoted(FixturePath(name + ".json")) + " " + Quoted(made)), 0) << err;
        EXPECT_EQ(kami::ReadFile(made).value_or(""), Fixture(name + ".bin")) << name;
    }
}

TEST_F(ToolTest, CheckSaysWhyAFileIsUnreadable) {
    EXPECT_EQ(Run("check " + Quoted(FixturePath("c-progress.bin"))), 0) << err;

    fs::path cut = dir / "cut.bin";
    std::ofstream(cut, std::ios::binary) << Fixture("c-progress.bin").substr(0, 900);
    EXPECT_EQ(Run("check " + Quoted(cut)), 1);
    EXPECT_NE(err.find("not a readable save record"), std::string::npos) << err;
    EXPECT_NE(err.find("(at byte "), std::string::npos) << err;

    // The reference reader ignores the header's record type byte; this one refuses and says so.
    fs::path retyped = dir / "retyped.bin";
    std::string bytes = Fixture("c-progress.bin");
    // Only the first byte changes, so the rest is still a good record and the refusal can only
    // come from that byte.
    bytes[0] = 7;
    std::ofstream(retyped, std::ios::binary) << bytes;
    for (const char* command : {"check ", "dump "}) {
        EXPECT_EQ(Run(command + Quoted(retyped)), 1) << command;
        EXPECT_NE(err.find("record type byte is 7, not 0"), std::string::npos) << err;
        EXPECT_NE(err.find("ignores that byte"), std::string::npos) << err;
    }

    EXPECT_EQ(Run("check " + Quoted(dir / "missing.bin")), 1);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
}

TEST_F(ToolTest, MakeRefusesJsonThatIsNoRecord) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // The nested case shows that the reason carries the whole path to the bad value. The last text
    // lacks its closing brace, so the complaint gives a line, not a member.
    for (Case c : {Case{"{\"chapter\": [1, 2], \"nickname\": \"x\"}", "no member \"nickname\""},
                   Case{"{\"chapter\": [1, true]}", "chapter: expected a whole number"},
                   Case{"{\"otherSaveFiles\": [{\"chapter\": \"one\"}]}", "otherSaveFiles[0].chapter"},
                   Case{"{\"filmDay\": {\"ticks\": 1, \"kind\": \"Mars\"}}", "filmDay.kind"},
                   Case{"{\"chapter\": [1, 2]", "line 1"}}) {
        fs::path json = dir / "in.json";
        std::ofstream(json) << c.json;
        EXPECT_EQ(Run("make " + Quoted(json) + " " + Quoted(dir / "out.bin")), 1) << c.json;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.json << ": " << err;
        // A refused input must leave no output file, not even a partial one.
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }
    // Wrong usage exits with 2, apart from the 1 for input that was refused.
    EXPECT_EQ(Run("frobnicate"), 2);
    EXPECT_NE(err.find("usage"), std::string::npos);
}
