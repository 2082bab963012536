/*
 * Draws the live player record as text lines in a section of the developer inspector. Draw
 * serialises SaveLoadManager::latestData, reads the bytes back as an object graph and turns the
 * root's members into lines through Short and Primitive, so the names and values shown are those
 * of the saved form. The lines are kept in a Shown between frames; setting its frame to -1 makes
 * the next Draw read the record again, as both buttons do.
 */
#include "app/RecordInspector.h"

#include "core/SaveLoadManager.h"
#include "platform/app/Inspector.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/nrbf/DateTime.h"
#include "platform/nrbf/Reader.h"
#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kami::nrbf::Object;
using kami::nrbf::PrimitiveType;

// A primitive arrives as raw bits, and its type decides how they are read back. The narrowing cast
// for Int32 restores the sign: 0xFFFFFFFF prints as -1.
std::string Primitive(const kami::nrbf::Value& v) {
    const std::uint64_t b = v.bits;
    switch (v.type) {
    case PrimitiveType::Boolean:
        return b ? "true" : "false";
    case PrimitiveType::Int32:
        return std::to_string(static_cast<std::int32_t>(b));
    case PrimitiveType::Int64:
    case PrimitiveType::TimeSpan:
        return std::to_string(static_cast<std::int64_t>(b));
    case PrimitiveType::Single: {
        float f;
        // The float's pattern sits in the low 32 bits. memcpy reinterprets it where a cast would
        // convert the number, so 0x3F800000 prints as 1.000000.
        const auto bits = static_cast<std::uint32_t>(b);
        std::memcpy(&f, &bits, sizeof f);
        return std::to_string(f);
    }
    case PrimitiveType::Double: {
        double d;
        std::memcpy(&d, &b, sizeof d);
        return std::to_string(d);
    }
    case PrimitiveType::DateTime: {
        kami::DateTime t;
        // The top two bits of a serialised DateTime hold its kind, not time; left in, they would
        // spoil the tick count.
        t.ticks = static_cast<std::int64_t>(b & 0x3FFFFFFFFFFFFFFFull);
        const auto c = t.ToCivil();
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                      c.minute, c.second);
        return buf;
    }
    default:
        return std::to_string(b);
    }
}

std::string Short(const kami::nrbf::Value& v, int depth);

// One line per member of the record; nested records and long arrays say what they hold.
std::string Short(const kami::nrbf::Value& v, int depth) {
    // Null and primitive values must return first, because everything below dereferences v.object.
    if (v.IsNull()) return "null";
    if (v.kind == kami::nrbf::Value::Kind::Primitive) return Primitive(v);
    const Object& o = *v.object;
    if (o.kind == Object::Kind::String) return "\"" + o.text + "\"";
    if (o.kind == Object::Kind::Class) {
        // The list types of the record: their items up to their count.
        if (const auto* items = o.Member("_items"); items && items->object) {
            const auto* size = o.Member("_size");
            // The backing array can be longer than the list, so the loop stops at the smaller of
            // the two: a _size of 2 over an array of 4 shows two items. Without a _size the list
            // shows as [].
            const std::size_t n = size ? static_cast<std::size_t>(size->bits) : 0;
            std::string out = "[";
            for (std::size_t i = 0; i < n && i < items->object->values.size(); ++i)
                out += (i ? ", " : "") + Short(items->object->values[i], depth + 1);
            return out + "]";
        }
        // A nested record gives only its class name, which ends the recursion here.
        if (depth > 0) return o.layout ? o.layout->name : "record";
        return "{...}";
    }
    std::string out = "[";
    for (std::size_t i = 0; i < o.values.size(); ++i) {
        // Tested before each item is added, so a line can pass 160 characters by its last item;
        // the count given is that of the whole array.
        if (out.size() > 160) return out + ", ... " + std::to_string(o.values.size()) + " in all]";
        out += (i ? ", " : "") + Short(o.values[i], depth + 1);
    }
    return out + "]";
}

struct Shown {
    std::int64_t frame = -1;
    std::vector<std::string> lines;
};

void Draw(kami::ImmediateGui& gui, kami::Engine& engine, Shown& shown) {
    // Read again twice a second: a save changes it, and making the lines costs a serialisation.
    if (shown.frame < 0 || engine.time.frameCount - shown.frame >= 30) {
        shown.frame = engine.time.frameCount;
        shown.lines.clear();
        const auto& data = SaveLoadManager::latestData;
        std::string error;
        const auto bytes = data ? SaveLoadManager::Serialize(*data, &error) : std::nullopt;
        const auto graph = bytes ? kami::nrbf::Reader::Read(*bytes) : kami::nrbf::ReadResult{};
        // Without a record the graph is empty too, so this case is tested first to get its own
        // message.
        if (!data)
            shown.lines.push_back("no record loaded yet");
        else if (!graph)
            shown.lines.push_back("the record does not serialise: " + error + graph.error);
        else if (graph.root->layout)
            for (std::size_t i = 0;
                 i < graph.root->values.size() && i < graph.root->layout->memberNames.size(); ++i)
                shown.lines.push_back(graph.root->layout->memberNames[i] + ": " +
                                      Short(graph.root->values[i], 0));
    }
    if (gui.Button("Save the record")) {
        bool saved = SaveLoadManager::SavePlayer(PlayerData::DataType::DudodoruzoGame);
        kami::DiskWriter::Flush(); // the outcome of the write, here and now
        // Read after the flush, so that a failure met while writing also counts as not saved.
        saved = saved && SaveLoadManager::lastFailure == SaveLoadManager::SaveFailure::None;
        gui.Label(saved ? "saved" : "not saved");
        shown.frame = -1;
    }
    gui.SameLine();
    if (gui.Button("Reset to a fresh record")) {
        // As a first start makes it; written at once, and the game screen starts again on it.
        auto fresh = std::make_shared<PlayerData>();
        fresh->currentSaveInt = 0;
        for (auto& slot : fresh->otherSaveFiles)
            slot = std::make_shared<PlayerData>();
        std::string error;
        const auto bytes = SaveLoadManager::Serialize(*fresh, &error);
        const auto backup = SaveLoadManager::BackupFilePath();
        // The live record is replaced only after the new bytes are written. If serialising or
        // writing fails, latestData and the running screen stay as they were.
        if (bytes && kami::WriteFileAtomic(SaveLoadManager::SaveFilePath(), *bytes, &error, &backup)) {
            SaveLoadManager::latestData = fresh;
            kami::LogInfo("the player record is reset; the screen starts again");
            engine.LoadScreen(engine.CurrentScreen());
        } else {
            kami::LogError("cannot reset the player record: " + error);
        }
        shown.frame = -1;
    }
    gui.BeginScroll("record", {360, 160});
    for (const auto& line : shown.lines)
        gui.Label(line);
    gui.EndScroll();
}

} // namespace

int AddRecordInspector(kami::Engine& engine) {
    // The section's callback shares ownership of the lines, so they live as long as it does. The
    // engine is captured by reference and must outlive the section.
    auto shown = std::make_shared<Shown>();
    return kami::Inspector::AddSection(
        "Player record", [&engine, shown](kami::ImmediateGui& gui) { Draw(gui, engine, *shown); });
}

void RemoveRecordInspector(int id) {
    kami::Inspector::RemoveSection(id);
}
