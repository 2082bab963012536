// kamishibai-save: reads, writes and checks the game's save files.
#include "core/PlayerData.h"
#include "core/SaveLoadManager.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "platform/store/Files.h"
#include "tools/save/CanonicalJson.h"
#include "tools/save/JsonValue.h"
#include "tools/save/RecordFromJson.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

namespace {

// 64 MiB (67108864 bytes), the limit passed to ReadFile for save files and JSON alike.
constexpr std::size_t kMaxInput = 64u << 20;

// Returns 2, so a script can tell a wrong command line from a failed operation, which returns 1.
int Usage() {
    std::cerr << "usage: kamishibai-save dump FILE        print the save record as canonical JSON\n"
                 "       kamishibai-save make JSON OUT    write the save file that the JSON describes\n"
                 "       kamishibai-save check FILE       exit 0 if FILE is a readable save record\n";
    return 2;
}

int Fail(const std::string& what) {
    std::cerr << "kamishibai-save: " << what << "\n";
    return 1;
}

// Leaves `bytes` untouched when the read fails.
bool Load(const std::string& path, std::string& bytes) {
    auto data = kami::ReadFile(path, kMaxInput);
    if (!data) return false;
    bytes = std::move(*data);
    return true;
}

// Needs only a graph that the Reader accepts; unlike Check, it does not go through
// SaveLoadManager.
int Dump(const std::string& path) {
    std::string bytes;
    if (!Load(path, bytes)) return Fail(path + ": cannot read the file");
    auto graph = kami::nrbf::Reader::Read(bytes);
    if (!graph) return Fail(path + ": " + graph.error);
    std::string json = kami::save::CanonicalJson(*graph.root);
    std::fwrite(json.data(), 1, json.size(), stdout);
    // Output is buffered, so a write error may surface only at the flush; success is reported
    // after that.
    return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

// The whole file is encoded in memory before the output path is touched, so bad JSON leaves an
// existing OUT as it was. Errors up to that point are reported against the JSON file, and only a
// failed write against OUT.
int Make(const std::string& jsonPath, const std::string& outPath) {
    std::string text;
    if (!Load(jsonPath, text)) return Fail(jsonPath + ": cannot read the file");
    kami::save::JsonValue json;
    std::string error;
    if (!kami::save::ParseJson(text, json, error)) return Fail(jsonPath + ": " + error);
    auto root = kami::save::RecordFromJson(json, PlayerData::Schema(), error);
    if (!root) return Fail(jsonPath + ": " + error);
    std::string bytes;
    if (!kami::nrbf::Writer::Write(root, bytes, &error)) return Fail(jsonPath + ": " + error);
    if (!kami::WriteFileAtomic(outPath, bytes, &error)) return Fail(outPath + ": " + error);
    return 0;
}

// Runs the game's own Deserialize and keeps nothing but whether it succeeded.
int Check(const std::string& path) {
    std::string bytes;
    if (!Load(path, bytes)) return Fail(path + ": cannot read the file");
    std::string error;
    if (!SaveLoadManager::Deserialize(bytes, &error))
        return Fail(path + ": not a readable save record: " + error);
    std::cout << path << ": a readable save record\n";
    return 0;
}

} // namespace

// The counts include the program name and must match exactly: "make" with one path has argc 3 and
// ends at the usage text, as an unknown command does.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string_view command = argv[1];
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    if (command == "make" && argc == 4) return Make(argv[2], argv[3]);
    if (command == "check" && argc == 3) return Check(argv[2]);
    return Usage();
}
