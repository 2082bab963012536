// The examples of the content authors' guide (content/README.md) load as the game loads its
// prefabs, with no error, and each holds what its heading says it is.
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(KAMISHIBAI_SOURCE_DIR) / "content";

// Every ```yaml block whose first line is "# example: NAME", by name.
std::map<std::string, std::string> Examples() {
    // If the guide can't be opened the loop never runs and the map stays empty, which the test
    // reports as missing examples.
    std::ifstream in(kContent / "README.md");
    std::map<std::string, std::string> found;
    std::string line, name, body;
    bool inside = false;
    while (std::getline(in, line)) {
        // The fence must match the whole line: an indented fence or one with trailing spaces is
        // passed over.
        if (!inside && line == "```yaml") {
            inside = true;
            name.clear();
            body.clear();
            continue;
        }
        if (inside && line == "```") {
            inside = false;
            // Blocks without a name are dropped, and of two with the same name the later one
            // stays.
            if (!name.empty()) found[name] = body;
            continue;
        }
        if (!inside) continue;
        // The body is empty only at a block's first line, as each line adds at least a newline.
        // The prefix has 11 characters, so "# example: puzzle" gives "puzzle".
        if (body.empty() && line.starts_with("# example: ")) name = line.substr(11);
        body += line + "\n";
    }
    return found;
}

// Counts the node itself and its whole subtree, matching the type name exactly.
int CountComponents(const kami::Node& node, const std::string& type) {
    int n = 0;
    for (const auto& c : node.Components())
        n += c->TypeName() == type;
    for (const auto& child : node.Children())
        n += CountComponents(*child, type);
    return n;
}

TEST(AuthorGuide, EveryExampleLoadsAndHoldsWhatItShows) {
    kami::Assets::SetContentRoot(kContent);
    kami::ContentLoader::RegisterAssetKinds();
    const auto examples = Examples();
    // What each example must hold at least once.
    const std::map<std::string, std::vector<std::string>> wanted = {
        {"line", {"DialogueScript"}},
        {"scene", {"NewSceneScript", "DialogueScript"}},
        {"chapter", {"SceneSettings", "SceneObjectActions", "NewSceneScript", "DialogueScript", "Button"}},
        {"puzzle", {"ScenePuzzles", "DetectDrag", "SceneObjectActions", "NewSceneScript", "BoxCollider2D"}},
        {"situation", {"SituationScript", "GameItem"}},
        {"end-scene group", {"ScnGroups", "NewSceneScript", "DialogueScript"}},
    };
    // The loop over the found examples can't notice an absent one, so absence is checked here
    // first.
    for (const auto& [name, types] : wanted)
        EXPECT_TRUE(examples.count(name)) << "the guide has no example of a " << name;

    char tmpl[] = "/tmp/kamishibai-guide-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    for (const auto& [name, yaml] : examples) {
        // Names may hold spaces, such as "end-scene group"; the hash turns them into plain file
        // names.
        const fs::path file = dir / (std::to_string(std::hash<std::string>{}(name)) + ".yaml");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loader opens it.
        std::ofstream(file) << yaml;
        std::vector<kami::ContentError> errors;
        auto root = kami::ContentLoader::LoadPrefabFile(file, errors);
        std::string said;
        for (const auto& e : errors)
            said += "\n  " + e.ToString();
        EXPECT_TRUE(errors.empty()) << "the example of a " << name << ":" << said;
        ASSERT_NE(root, nullptr) << name;
        // An example not listed in wanted has only to load without errors.
        if (auto it = wanted.find(name); it != wanted.end())
            for (const auto& type : it->second)
                EXPECT_GT(CountComponents(*root, type), 0)
                    << "the example of a " << name << " has no " << type;
    }
    // With an error code, a failed cleanup doesn't throw and so can't fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

} // namespace
