// Feeds arbitrary bytes to the save-file reader and checks what it accepts: the graph prints, writes
// and reads back to the same JSON, and a record taken from it writes the same bytes twice.
#include "core/SaveLoadManager.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"
#include "tools/save/CanonicalJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto graph = kami::nrbf::Reader::Read(bytes);
    if (!graph) return 0;
    std::string json = kami::save::CanonicalJson(*graph.root);

    std::string written, error;
    if (!kami::nrbf::Writer::Write(graph.root, written, &error))
        Broken("an accepted graph does not write", error);
    auto again = kami::nrbf::Reader::Read(written);
    if (!again) Broken("a written graph does not read", again.error);
    if (kami::save::CanonicalJson(*again.root) != json) Broken("a written graph reads differently", json);

    auto record = PlayerData::FromGraph(*graph.root, &error);
    if (!record) return 0;
    auto first = SaveLoadManager::Serialize(*record, &error);
    if (!first) return 0; // slots nesting too deep or shared in a loop are refused on write
    auto reread = SaveLoadManager::Deserialize(*first, &error);
    if (!reread) Broken("a saved record does not load", error);
    auto second = SaveLoadManager::Serialize(*reread, &error);
    if (!second || *second != *first) Broken("a loaded record saves differently", error);
    return 0;
}
