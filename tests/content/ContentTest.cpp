/*
 * Writes small YAML screens, prefabs and assets into a temporary content root, loads them and
 * compares the resulting nodes, fields and error messages with what the text asked for. The
 * component and record types declared first exist to give the loader a field of each kind, and
 * their registration supplies the names the YAML uses. The early tests call the loader, the asset
 * store and the engine in this process. The checker tests run the built program as a child process
 * and search its printed output. Asset loaders and the content root are process-wide, so a
 * ContentDir must be alive while a test loads from its files.
 */
#include "platform/content/Assets.h"
#include "platform/content/ContentLoader.h"
#include "platform/content/Prefab.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace kami;
namespace fs = std::filesystem;

namespace {

// The gap between 0 and 3 matters: Angry is the second member but has the value 3, so a loader
// that stored a member's position instead of its value would fail the comparison with Mood::Angry.
KAMI_NAMESPACE_ENUM(Mood, Calm = 0, Angry = 3);

// AssetKind is the name under which the loader is registered, and it is also the word that error
// messages use, as in: missing note "notes/none.txt".
struct Note final : Asset {
    static constexpr const char* AssetKind = "note";
    std::string body;
};

// Used as the element type of a list, so that a reference inside a list element is covered too.
// Fields left out of the YAML keep the defaults given here, so {text: "Bye"} ends up with a count
// of 0.
struct LineRecord {
    std::string text;
    int count = 0;
    Ref<Node> speaker;
    Mood mood = Mood::Calm;
};

// Holds a field of each kind the tests read from YAML: plain values, vectors, colours, an enum, a
// growing list, a fixed array, references to a node and to a component, a list of records and two
// kinds of shared asset. A field added here can be set from a file only once it is registered
// below as well.
class Everything final : public Component {
public:
    bool flag = false;
    int number = 0;
    float ratio = 0;
    std::string label;
    Vector2 v2;
    Vector3 v3;
    Color tint;
    // Same type as tint but written as a hex string in the test screen, while tint is written as a
    // list of numbers.
    Color tint8;
    Mood mood = Mood::Calm;
    std::vector<int> list;
    std::array<bool, 3> arr{};
    Ref<Node> nodeRef;
    Ref<Everything> compRef;
    std::vector<LineRecord> lines;
    std::shared_ptr<Note> note;
    std::shared_ptr<Prefab> prefab;
    // Changed by Poke, which lets a test see whether a call made through the registry arrived and
    // with which argument.
    int poked = 0;
    void Poke(int by) { poked += by; }
};

// Sits on the root of the door prefab and points down to the knob, while the knob's nodeRef points
// back up. Together they cover references in both directions inside a copied tree.
class Other final : public Component {
public:
    Ref<Everything> back;
};

// The strings are the names content files and error messages use: "Everything" is what follows
// type: in the YAML, and "Everything.Mood" appears in the message about a bad enum member.
// Renaming one means changing the YAML and the expected messages below.
KAMI_REGISTER_TYPES {
    RegisterEnum<Mood>("Everything.Mood");
    Register<LineRecord>("LineRecord")
        .KAMI_FIELD(text)
        .KAMI_FIELD(count)
        .KAMI_FIELD(speaker)
        .KAMI_FIELD(mood);
    Register<Everything>("Everything")
        .KAMI_FIELD(flag)
        .KAMI_FIELD(number)
        .KAMI_FIELD(ratio)
        .KAMI_FIELD(label)
        .KAMI_FIELD(v2)
        .KAMI_FIELD(v3)
        .KAMI_FIELD(tint)
        .KAMI_FIELD(tint8)
        .KAMI_FIELD(mood)
        .KAMI_FIELD(list)
        .KAMI_FIELD(arr)
        .KAMI_FIELD(nodeRef)
        .KAMI_FIELD(compRef)
        .KAMI_FIELD(lines)
        .KAMI_FIELD(note)
        .KAMI_FIELD(prefab)
        .KAMI_RUNTIME(poked)
        .KAMI_METHOD(Poke);
    Register<Other>("Other").KAMI_FIELD(back);
}

// A content root in a temporary directory, filled by each test.
class ContentDir {
public:
    ContentDir() {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kamishibai-content-XXXXXX";
        root = ::mkdtemp(tmpl);
        Assets::SetContentRoot(root);
        ContentLoader::RegisterAssetKinds();
        // The loader registry outlives each ContentDir, so the note loader is added by the first
        // one and found again by the later ones. It reads only the first line of the file, without
        // its newline, which is why "hi there\n" becomes "hi there".
        if (!Assets::HasLoader("note"))
            Assets::RegisterLoader("note", [](const fs::path& f, std::string&) -> std::shared_ptr<Asset> {
                auto n = std::make_shared<Note>();
                std::ifstream in(f);
                std::getline(in, n->body);
                return n;
            });
    }
    // The error_code overload keeps a failed removal from throwing out of a destructor. The
    // default root is put back so that tests running later in the same process don't look for
    // content in a deleted directory.
    ~ContentDir() {
        std::error_code ec;
        fs::remove_all(root, ec);
        Assets::SetContentRoot(Assets::DefaultContentRoot());
    }
    // Creates the folders on the way, so a test can name "screens/Main.yaml" in an empty root. The
    // stream is a temporary that closes at the end of its statement, so the text is on disk before
    // anything loads it.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    fs::path root;
};

// Relative paths start at the node that holds the component: ./Bubble on Canvas is its child, and
// .. on Panel is Canvas. Absolute paths start at a root node, and # picks a component on the node
// found. Bubble comes after the component that refers to it, so references can only be resolved
// once the whole tree exists. The note path starts at the content root, but door.yaml is looked up
// in the prefabs folder.
const char* kGoodScreen = R"(nodes:
  - name: Canvas
    rect: {anchor: [0.5, 0.5], pos: [10, -20], size: [300, 200], scale: 2, rotation: 15}
    components:
      - type: Everything
        flag: true
        number: 42
        ratio: 2.5
        label: "中文 and English"
        v2: [1, 2]
        v3: {x: 1, y: 2, z: 3}
        tint: [1, 0.5, 0, 0.25]
        tint8: "#FF800040"
        mood: Angry
        list: [3, 1, 4]
        arr: [true, false, true]
        nodeRef: ./Bubble            # forward and relative
        compRef: /Canvas/Panel#Everything
        lines:
          - {text: "Hello", count: 2, speaker: /Canvas/Bubble, mood: Angry}
          - {text: "Bye"}
        note: notes/hello.txt
        prefab: door.yaml
    children:
      - name: Panel
        active: false
        components:
          - type: Everything
            enabled: false
            compRef: ..              # a node path without # picks its first fitting component
      - name: Bubble
        tag: bubble
      - prefab: door.yaml
        name: FrontDoor
        overrides:
          - path: Knob
            components:
              - {type: Everything, number: 7}
)";

// /Door/Knob starts at the prefab's own root. It has to keep working when the instance is renamed,
// as in the screen above, where the copy is called FrontDoor and sits under Canvas, so no /Door
// exists in that screen.
const char* kDoorPrefab = R"(name: Door
components:
  - type: Other
    back: /Door/Knob          # inside the prefab: resolved in its copy
children:
  - name: Knob
    components:
      - {type: Everything, number: 1, nodeRef: ..}
)";

TEST(Content, LoadsEveryFieldTypeAndResolvesReferences) {
    ContentDir dir;
    dir.Write("screens/Main.yaml", kGoodScreen);
    dir.Write("prefabs/door.yaml", kDoorPrefab);
    dir.Write("notes/hello.txt", "hi there\n");
    std::vector<ContentError> errors;
    auto roots = ContentLoader::LoadScreen("Main", errors);
    // Each load error becomes a failure of its own before the assertion on the root count ends the
    // test, so the log tells why a load went wrong.
    for (auto& e : errors)
        ADD_FAILURE() << e.ToString();
    ASSERT_EQ(roots.size(), 1u);
    Node* canvas = roots[0].get();
    EXPECT_EQ(canvas->rect.anchoredPosition, Vector2(10, -20));
    // A single number for scale applies to x and y and leaves z at 1.
    EXPECT_EQ(canvas->rect.localScale, Vector3(2, 2, 1));
    EXPECT_EQ(canvas->rect.localEulerAngles.z, 15);

    auto* e = canvas->GetComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flag);
    EXPECT_EQ(e->number, 42);
    EXPECT_FLOAT_EQ(e->ratio, 2.5f);
    EXPECT_EQ(e->label, "中文 and English");
    EXPECT_EQ(e->v2, Vector2(1, 2));
    EXPECT_EQ(e->v3, Vector3(1, 2, 3));
    EXPECT_EQ(e->tint, Color(1, 0.5f, 0, 0.25f));
    // The hex pairs are red, green, blue and alpha: 80 is 128, so green is 128 / 255 or about
    // 0.502, and 40 is 64, so alpha is about 0.251.
    EXPECT_NEAR(e->tint8.g, 128 / 255.0f, 1e-6);
    EXPECT_NEAR(e->tint8.a, 64 / 255.0f, 1e-6);
    EXPECT_EQ(e->mood, Mood::Angry);
    EXPECT_EQ(e->list, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(e->arr, (std::array<bool, 3>{true, false, true}));
    Node* bubble = canvas->Find("Bubble");
    EXPECT_EQ(e->nodeRef.Get(), bubble);
    EXPECT_EQ(bubble->tag, "bubble");
    Node* panel = canvas->Find("Panel");
    EXPECT_FALSE(panel->ActiveSelf());
    auto* panelComp = panel->GetComponent<Everything>();
    EXPECT_EQ(e->compRef.Get(), panelComp);
    EXPECT_FALSE(panelComp->Enabled());
    // The path .. has no #, so the field's own type decides which component of Canvas is taken.
    EXPECT_EQ(panelComp->compRef.Get(), e);
    ASSERT_EQ(e->lines.size(), 2u);
    EXPECT_EQ(e->lines[0].text, "Hello");
    EXPECT_EQ(e->lines[0].count, 2);
    EXPECT_EQ(e->lines[0].speaker.Get(), bubble);
    EXPECT_EQ(e->lines[0].mood, Mood::Angry);
    EXPECT_EQ(e->lines[1].count, 0);
    ASSERT_TRUE(e->note);
    EXPECT_EQ(e->note->body, "hi there");
    ASSERT_TRUE(e->prefab);

    // The prefab instance: a copy whose inside references point into the copy.
    Node* door = canvas->Find("FrontDoor");
    ASSERT_NE(door, nullptr);
    Node* knob = door->Find("Knob");
    EXPECT_EQ(door->GetComponent<Other>()->back.Get(), knob->GetComponent<Everything>());
    EXPECT_EQ(knob->GetComponent<Everything>()->nodeRef.Get(), door);
    EXPECT_EQ(knob->GetComponent<Everything>()->number, 7) << "override at the place of use";
    EXPECT_EQ(e->prefab->root->Find("Knob")->GetComponent<Everything>()->number, 1)
        << "the template is untouched";

    // Assets are shared: the same path gives the same object.
    std::string error;
    // Compares pointers, not contents: a second read of the file would give an equal body in a
    // different object and fail here.
    EXPECT_EQ(Assets::Load<Note>("notes/hello.txt", error), e->note);
}

// Two copies are made because one could hide a mistake: if the references were copied as they are,
// both doors would point at the template's knob, and if the second copy reused the first one's
// mapping, b would point into a. Each door must find the knob among its own children.
TEST(Content, PrefabAssetsAreCopiedAtRunTimeWithTheirInsideReferences) {
    ContentDir dir;
    dir.Write("prefabs/door.yaml", kDoorPrefab);
    std::string error;
    auto prefab = Assets::Load<Prefab>("prefabs/door.yaml", error);
    ASSERT_TRUE(prefab) << error;
    Engine engine;
    Node* canvas = engine.CreateRoot("Canvas");
    Node* a = engine.Instantiate(*prefab->root, canvas);
    Node* b = engine.Instantiate(*prefab->root, canvas);
    EXPECT_EQ(a->GetComponent<Other>()->back.Get(), a->Find("Knob")->GetComponent<Everything>());
    EXPECT_EQ(b->GetComponent<Other>()->back.Get(), b->Find("Knob")->GetComponent<Everything>());
}

TEST(Content, BoundMethodsAreCalledThroughTheRegistry) {
    Engine engine;
    Node* n = engine.CreateRoot("N");
    auto* e = n->AddComponent<Everything>();
    const MethodInfo* poke = e->GetTypeInfo()->FindMethod("Poke");
    ASSERT_NE(poke, nullptr);
    EXPECT_TRUE(InvokeMethod(*e, *poke, Value::Int(3)));
    EXPECT_EQ(e->poked, 3);
    std::string error;
    // The argument is checked before the call, so a string for an int parameter is refused with a
    // message and poked stays at 3.
    EXPECT_FALSE(InvokeMethod(*e, *poke, Value::String("three"), &error));
    EXPECT_NE(error.find("whole number"), std::string::npos) << error;
    EXPECT_EQ(e->poked, 3);
}

TEST(Content, BrokenFilesAreReportedWithFileLineAndReason) {
    struct Case {
        const char* name;
        const char* screen;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"unknown type", "nodes:\n  - name: A\n    components:\n      - type: Nope\n", 4,
         "unknown component type \"Nope\""},
        {"unknown field",
         "nodes:\n  - name: A\n    components:\n      - type: Everything\n        numbr: 1\n", 5,
         "Everything has no field \"numbr\""},
        {"wrong type", "nodes:\n  - name: A\n    components:\n      - {type: Everything, number: many}\n", 4,
         "expected a whole number, got \"many\""},
        {"bad enum", "nodes:\n  - name: A\n    components:\n      - {type: Everything, mood: Sad}\n", 4,
         "\"Sad\" is not a member of Everything.Mood (members: Calm, Angry)"},
        {"bad reference",
         "nodes:\n  - name: A\n    components:\n      - {type: Everything, nodeRef: /A/Missing}\n", 4,
         "no node at \"/A/Missing\""},
        {"reference to wrong type",
         "nodes:\n  - name: A\n    components:\n      - {type: Everything, compRef: /A#Other}\n", 4,
         "node \"/A\" has no Other"},
        {"missing asset",
         "nodes:\n  - name: A\n    components:\n      - {type: Everything, note: notes/none.txt}\n", 4,
         "missing note \"notes/none.txt\""},
        {"asset path naming a folder",
         "nodes:\n  - name: A\n    components:\n      - {type: Everything, note: screens}\n", 4,
         "note \"screens\" is not a file"},
        {"escaping asset path",
         "nodes:\n  - name: A\n    components:\n      - {type: Everything, note: ../../etc/passwd}\n", 4,
         "must be relative to the content folder"},
        {"duplicate siblings",
         "nodes:\n  - name: A\n    components:\n      - {type: Everything, nodeRef: ./B}\n    children:\n    "
         "  - {name: B}\n      - {name: B}\n",
         4, "is ambiguous: \"A\" has two children named \"B\""},
        {"unknown node key", "nodes:\n  - name: A\n    colour: red\n", 3, "unknown node field \"colour\""},
        {"bad yaml", "nodes:\n  - name: [A\n", 3, "not valid YAML"},
        {"no nodes", "screen: x\n", 1, "a screen file holds a \"nodes\" list"},
        {"self-containing prefab", "nodes:\n  - prefab: loop.yaml\n", 2, "contains itself"},
    };
    for (const Case& c : cases) {
        // A new directory for each row keeps its files apart from those of the row before. The
        // loop prefab is written every time, though only the last row refers to it.
        ContentDir dir;
        dir.Write("screens/Broken.yaml", c.screen);
        dir.Write("prefabs/loop.yaml", "name: Loop\nchildren:\n  - prefab: loop.yaml\n");
        std::vector<ContentError> errors;
        auto roots = ContentLoader::LoadScreen("Broken", errors);
        EXPECT_TRUE(roots.empty()) << c.name << ": a broken screen is refused";
        bool found = false;
        // Other errors may come with the expected one, so the list is searched instead of
        // comparing only its first entry. The self-containing prefab is checked for its message
        // and for the name of the screen file, but not for a line.
        for (auto& e : errors)
            if (e.message.find(c.message) != std::string::npos ||
                e.ToString().find(c.message) != std::string::npos) {
                found = true;
                if (std::string(c.name) != "self-containing prefab")
                    EXPECT_EQ(e.line, c.line) << c.name << ": " << e.ToString();
                EXPECT_NE(e.ToString().find("Broken.yaml"), std::string::npos) << e.ToString();
            }
        EXPECT_TRUE(found) << c.name << ": got " << (errors.empty() ? "no error" : errors[0].ToString());
    }
}

// A list field given twice in one file (a duplicate key, which YAML readers accept, or two overrides of
// one node) is refused with both lines, and the references read from its first value resolve into
// nothing freed when the second value resizes the list.
TEST(Content, AFieldSetTwiceInOneFileIsRefusedWithBothLines) {
    struct Case {
        const char* name;
        const char* screen;
        int first, second;
    };
    // In both rows the first value has one element holding a reference and the second has more,
    // seven or nine, so that accepting the second would make the vector grow and move its elements
    // while a reference into the old ones was still waiting to be resolved.
    const Case cases[] = {
        {"duplicate key",
         "nodes:\n  - name: A\n    components:\n      - type: Everything\n"
         "        lines: [{speaker: /A}]\n"
         "        lines: [{text: a}, {text: b}, {text: c}, {text: d}, {text: e}, {text: f}, {text: g}]\n",
         5, 6},
        {"two overrides of one path",
         "nodes:\n  - prefab: door.yaml\n    overrides:\n"
         "      - path: Knob\n        components: [{type: Everything, lines: [{speaker: /Door}]}]\n"
         "      - path: Knob\n"
         "        components: [{type: Everything, lines: [{}, {}, {}, {}, {}, {}, {}, {}, {}]}]\n",
         5, 7},
    };
    for (const Case& c : cases) {
        ContentDir dir;
        dir.Write("prefabs/door.yaml", kDoorPrefab);
        dir.Write("screens/Twice.yaml", c.screen);
        std::vector<ContentError> errors;
        auto roots = ContentLoader::LoadScreen("Twice", errors);
        EXPECT_TRUE(roots.empty()) << c.name;
        bool found = false;
        for (auto& e : errors)
            if (e.message.find("\"lines\" is set twice") != std::string::npos) {
                found = true;
                EXPECT_EQ(e.line, c.second) << c.name << ": " << e.ToString();
                EXPECT_NE(e.message.find("line " + std::to_string(c.first)), std::string::npos)
                    << c.name << ": " << e.ToString();
            }
        EXPECT_TRUE(found) << c.name << ": got " << (errors.empty() ? "no error" : errors[0].ToString());
    }
}

TEST(Content, ABrokenScreenIsRefusedAndTheGameGoesOn) {
    ContentDir dir;
    dir.Write("screens/Good.yaml", "nodes:\n  - name: G\n");
    dir.Write("screens/Bad.yaml", "nodes:\n  - name: B\n    components:\n      - type: Nope\n");
    Engine engine;
    engine.SetScreenBuilder(ContentLoader::MakeScreenBuilder());
    ASSERT_TRUE(engine.ShowScreen("Good"));
    // The load of Bad is expected to fail, so its log lines are held back. Quiet mode is a
    // process-wide switch and has to be turned off again, or later tests would lose their
    // messages.
    Log::SetQuiet(true);
    engine.LoadScreen("Bad");
    // The nodes are looked up only after a full step, which gives the engine a frame to act on the
    // request. G must still be there then, and nothing of the refused screen may have been added.
    engine.Step(1.0 / 60);
    Log::SetQuiet(false);
    EXPECT_NE(engine.Find("/G"), nullptr);
    EXPECT_EQ(engine.Find("/B"), nullptr);
}

// Runs the built program through the shell and returns its standard output and error output as one
// text. The status is the raw value from pclose, in which an exit code of 1 reads as 256 on Linux,
// so callers compare it only with 0. It is -1 when the process could not be started.
std::string RunBinary(const std::string& args, int& status) {
    std::string cmd = std::string(KAMISHIBAI_BINARY) + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    // A line longer than the buffer arrives in several pieces, and appending them joins it again.
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    status = p ? ::pclose(p) : -1;
    return out;
}

TEST(ContentChecker, ListsEveryErrorAndFailsOnABrokenCopy) {
    int status = 0;
    // Without --content the program checks its own default content, which has to be free of
    // errors. This run comes before the ContentDir is made.
    std::string out = RunBinary("--check-content", status);
    EXPECT_EQ(status, 0) << out;

    ContentDir dir;
    // Two mistakes in one file, to show that the checker goes on after the first one and gives
    // each its own line.
    dir.Write("screens/One.yaml",
              "nodes:\n  - name: A\n    components:\n      - type: Nope\n      - type: Nope2\n");
    dir.Write("screens/Two.yaml", "nodes:\n  - name: B\n    bogus: 1\n");
    dir.Write("prefabs/p.yaml", "name: P\ncomponents:\n  - {type: Canvas, matchWidthOrHeight: high}\n");
    // Lists used as indices that are too short for their numbers.
    dir.Write("screens/Three.yaml",
              "nodes:\n  - name: C\n    components:\n      - {type: NewGameManager, bgmClips: [null, null]}\n"
              "      - {type: GrabTR, tr: [/C], toParent: []}\n");
    // The child process doesn't share the content root set by ContentDir, so the directory has to
    // be passed on the command line.
    out = RunBinary("--check-content --content " + dir.root.string(), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("screens/One.yaml:4: unknown component type \"Nope\""), std::string::npos) << out;
    EXPECT_NE(out.find("screens/One.yaml:5: unknown component type \"Nope2\""), std::string::npos) << out;
    EXPECT_NE(out.find("screens/Two.yaml:3: unknown node field \"bogus\""), std::string::npos) << out;
    EXPECT_NE(out.find("prefabs/p.yaml:3: expected a number, got \"high\""), std::string::npos) << out;
    EXPECT_NE(out.find("/C#NewGameManager: bgmClips holds 2 entries; the music numbers go up to 7"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("/C#GrabTR: tr has 1 entries but toParent has 0"), std::string::npos) << out;
    // Two from One.yaml, one from Two.yaml, one from the prefab and two from Three.yaml. An extra
    // report would change the total even if all the texts above were found.
    EXPECT_NE(out.find("6 errors"), std::string::npos) << out;
}

// What the puzzles need of content: a target's picture and question mark, a target behind every
// "object" collider, item numbers in their places, twelve archive slots with shadows and question
// marks, pop-ups with figures and a reward within reach; a loop of linked targets is a warning.
TEST(ContentChecker, PuzzleContentIsChecked) {
    ContentDir dir;
    // A and B list each other as related, which makes the loop. A has a child with an image and B
    // has no child, so only B lacks its question mark. Bare has the tag and the collider but no
    // target. Shae carries item number 2 but stands at index 1 of allGItem, after the null at
    // index 0.
    dir.Write("screens/P.yaml",
              "nodes:\n"
              "  - name: Canvas\n"
              "    children:\n"
              "      - {name: Watch, components: [{type: DetectDrag, scenePuzzles: [../A, ../B]}]}\n"
              "      - name: A\n"
              "        tag: object\n"
              "        components: [{type: Image}, {type: ScenePuzzles, relatedPuzzle: [../B]}, {type: "
              "BoxCollider2D}]\n"
              "        children: [{name: Q, components: [{type: Image}]}]\n"
              "      - name: B\n"
              "        tag: object\n"
              "        components: [{type: Image}, {type: ScenePuzzles, relatedPuzzle: [../A]}, {type: "
              "BoxCollider2D}]\n"
              "      - {name: Bare, tag: object, components: [{type: BoxCollider2D}]}\n"
              "      - {name: Shae, components: [{type: GameItem, itemName: Shae}]}\n"
              "      - {name: Archive, components: [{type: ArchiveScript, allGItem: [null, ../Shae]}]}\n"
              "      - {name: Pop, components: [{type: GetItemScript, requiredPoints: 0}]}\n");
    int status = 0;
    const std::string out = RunBinary("--check-content --content " + dir.root.string(), status);
    EXPECT_NE(status, 0);
    for (const char* expected : {
             "/Canvas/B#ScenePuzzles: a drop target needs its question mark, an image, as its first child",
             "/Canvas/Bare is tagged \"object\" and has a collider but no ScenePuzzles",
             "allGItem entry 1 carries item number 2, not 1",
             "allArchiveSlots lists 0 entries; the archive shows slots 1 to 12",
             "a pop-up needs at least one figure in anim",
             "requiredPoints is 0; the reward needs at least one tap",
             "/Canvas/A: its relatedPuzzle links lead back to it",
         })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    // A is built like B except for its child Q, so this shows that the missing question mark is
    // reported for the node that lacks it and not for every target.
    EXPECT_EQ(out.find("/Canvas/A#ScenePuzzles: a drop target"), std::string::npos) << out;
}

// A click handler naming a method that is not there, a component the target lacks or an argument
// of the wrong kind would only fail when the player taps the button; the checker finds it first.
TEST(ContentChecker, ClickHandlersNameWhatTheyCall) {
    ContentDir dir;
    // Good makes two valid calls, one with a number and one with a boolean. The four calls of Bad
    // each break one thing: a method name missing its last letter, a Button the target doesn't
    // have, a word where a number is needed, and the number 1 where true or false is needed.
    dir.Write(
        "screens/B.yaml",
        "nodes:\n"
        "  - name: Canvas\n"
        "    children:\n"
        "      - {name: Archive, components: [{type: ArchiveScript}]}\n"
        "      - name: Good\n"
        "        components:\n"
        "          - type: Button\n"
        "            onClick: {calls: [{target: ../Archive, type: ArchiveScript, method: SwitchArchiveSets,"
        " argument: 1}, {target: .., type: Node, method: SetActive, argument: false}]}\n"
        "      - name: Bad\n"
        "        components:\n"
        "          - type: Button\n"
        "            onClick:\n"
        "              calls:\n"
        "                - {target: ../Archive, type: ArchiveScript, method: SwitchArchiveSet, argument: 1}\n"
        "                - {target: ../Archive, type: Button, method: Press}\n"
        "                - {target: ../Archive, type: ArchiveScript, method: SwitchArchiveSets, argument: "
        "left}\n"
        "                - {target: .., type: Node, method: SetActive, argument: 1}\n");
    int status = 0;
    const std::string out = RunBinary("--check-content --content " + dir.root.string(), status);
    EXPECT_NE(status, 0);
    // The third text stops at the colon after the method name, so the wording of the conversion
    // error that follows is left open. The others also pin down the reason.
    for (const char* expected : {
             "/Canvas/Bad#Button: click handler ArchiveScript.SwitchArchiveSet: ArchiveScript has no method "
             "SwitchArchiveSet",
             "/Canvas/Bad#Button: click handler Button.Press: /Canvas/Archive has no Button",
             "/Canvas/Bad#Button: click handler ArchiveScript.SwitchArchiveSets: SwitchArchiveSets:",
             "/Canvas/Bad#Button: click handler Node.SetActive: SetActive needs true or false",
         })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    EXPECT_EQ(out.find("/Canvas/Good#Button"), std::string::npos) << out;
}

// An animation event that no component of the animator's node answers is found before its clip
// plays; one that a component answers, or a typed one on that type, is not reported.
TEST(ContentChecker, AnimationEventsHaveAReceiver) {
    ContentDir dir;
    // Press is sent twice, once to whichever component answers it and once to a Button by type,
    // and Ring is sent to nobody in particular. Heard has a Button, which answers both Press
    // events but not Ring. Deaf has only its Animator, so it answers none of the three.
    dir.Write("anim/a.yaml",
              "defaultState: S\nstates:\n  - {name: S, clip: S}\nclips:\n  S:\n    length: 1\n    events:\n"
              "      - {time: 0, method: Press}\n"
              "      - {time: 0.5, method: Press, type: Button}\n"
              "      - {time: 0.5, method: Ring}\n");
    dir.Write("screens/A.yaml",
              "nodes:\n"
              "  - {name: Heard, components: [{type: Button}, {type: Animator, controller: anim/a.yaml}]}\n"
              "  - {name: Deaf, components: [{type: Animator, controller: anim/a.yaml}]}\n");
    int status = 0;
    const std::string out = RunBinary("--check-content --content " + dir.root.string(), status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("/Deaf#Animator: animation event \"Press\" of clip \"S\" has no receiver on the node"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("/Heard#Animator: animation event \"Ring\" of clip \"S\" has no receiver"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("/Heard#Animator: animation event \"Press\""), std::string::npos) << out;
    // One error for Heard, its Ring, and two for Deaf, although Deaf misses three events: the two
    // Press events of the same clip are reported together.
    EXPECT_NE(out.find("3 errors"), std::string::npos) << "Deaf's Press is told once, with Ring\n" << out;
}

} // namespace
