/*
 * Keeps a sorted set of line hashes in memory and mirrors it to a small checked binary file. Has
 * and Mark load that file on first use, then search the set by the hash of the line; Save encodes
 * the set and hands it to the disk writer when it is dirty. The sort order matters throughout:
 * both searches rely on it, and Decode refuses bytes that break it.
 */
#include "platform/store/ReadLines.h"

#include "platform/store/DiskWriter.h"
#include "platform/store/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kami {
namespace {

// "KRL1", the count (4 bytes, little-endian), the hashes (8 bytes each, little-endian, ascending),
// and the FNV-1a hash of everything before it (8 bytes).
constexpr char kMagic[4] = {'K', 'R', 'L', '1'};
constexpr std::size_t kHeader = 8, kTrailer = 8;
// A story has a few thousand lines; a count far past that is a damaged file, not a record.
constexpr std::uint32_t kMaxLines = 1u << 20;

// HashOf and the file's checksum share this function, so changing it would make saved files fail
// to decode. Bytes are taken as unsigned, so those above 127 are not sign-extended before the xor.
std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void PutLe(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Does no bounds check: Decode tests the length before it reads. The bytes 02 01 give 0x0102,
// which is 258.
std::uint64_t GetLe(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

} // namespace

ReadLines& ReadLines::Instance() {
    return Owned<ReadLines>::Current();
}

std::filesystem::path ReadLines::FilePath() {
    return PersistentData::Directory() / "read-lines.dat";
}

std::uint64_t ReadLines::HashOf(std::string_view line) {
    return Fnv1a(line);
}

std::string ReadLines::Encode(const std::vector<std::uint64_t>& sortedHashes) {
    std::string out(kMagic, sizeof kMagic);
    PutLe(out, sortedHashes.size(), 4);
    for (std::uint64_t h : sortedHashes)
        PutLe(out, h, 8);
    PutLe(out, Fnv1a(out), 8);
    return out;
}

bool ReadLines::Decode(std::string_view bytes, std::vector<std::uint64_t>& out, std::string& why) {
    out.clear();
    if (bytes.size() < kHeader + kTrailer || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        why = "not a record of read lines";
        return false;
    }
    const auto count = static_cast<std::uint32_t>(GetLe(bytes, 4, 4));
    // The size must match exactly, so the reads below cannot run past the end: 2 hashes need 8 + 2
    // * 8 + 8 = 32 bytes.
    if (count > kMaxLines || bytes.size() != kHeader + std::size_t{count} * 8 + kTrailer) {
        why = "its length does not match its count of lines";
        return false;
    }
    const std::size_t body = bytes.size() - kTrailer;
    if (GetLe(bytes, body, 8) != Fnv1a(bytes.substr(0, body))) {
        why = "its checksum does not match";
        return false;
    }
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t h = GetLe(bytes, kHeader + i * 8, 8);
        // Strictly ascending, so a repeated hash is refused too; a failure leaves no partial set
        // behind.
        if (!out.empty() && h <= out.back()) {
            out.clear();
            why = "its lines are out of order";
            return false;
        }
        out.push_back(h);
    }
    return true;
}

void ReadLines::EnsureLoaded() {
    if (loaded) return;
    // Set before reading, so a missing or unusable file is not tried again on every access, only
    // after Reload.
    loaded = true;
    hashes.clear();
    const auto path = FilePath();
    DiskWriter::Flush(path);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    auto bytes = ReadFile(path);
    std::string why = "it cannot be read";
    if (bytes && Decode(*bytes, hashes, why)) return;
    std::fprintf(stderr, "warning: the record of read lines (%s) is not usable: %s; starting an empty one\n",
                 path.string().c_str(), why.c_str());
}

bool ReadLines::Has(std::string_view line) {
    auto& r = Instance();
    r.EnsureLoaded();
    return std::binary_search(r.hashes.begin(), r.hashes.end(), HashOf(line));
}

void ReadLines::Mark(std::string_view line) {
    auto& r = Instance();
    r.EnsureLoaded();
    const std::uint64_t h = HashOf(line);
    // Inserting at the lower bound keeps the order without a new sort; a hash already there leaves
    // the record unchanged and not dirty.
    const auto at = std::lower_bound(r.hashes.begin(), r.hashes.end(), h);
    if (at != r.hashes.end() && *at == h) return;
    r.hashes.insert(at, h);
    r.dirty = true;
}

void ReadLines::Save() {
    auto& r = Instance();
    if (!r.dirty) return;
    // Cleared before the write is handed over, so a failure reported by the callback is not
    // overwritten here.
    r.dirty = false;
    // Written by the disk writer; a failed write marks them unsaved again, and the next Save retries.
    DiskWriter::Write(FilePath(), Encode(r.hashes), std::nullopt, [](const WriteResult& result) {
        auto& now = Instance();
        if (!ReportRetriedWrite(result, now.failure, "the record of read lines")) now.dirty = true;
    });
}

void ReadLines::Reload() {
    auto& r = Instance();
    r.loaded = false;
    r.dirty = false;
    r.hashes.clear();
}

} // namespace kami
