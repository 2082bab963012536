/*
 * Looks up class members by name and repairs text. Member lookup takes an index from the layout
 * and uses it on the record's values, so values must stay in layout order; ToValidUtf8 decodes
 * each sequence in full before it copies or replaces it.
 */
#include "platform/nrbf/Graph.h"

namespace kami::nrbf {

int ClassLayout::Find(std::string_view member) const {
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == member) return static_cast<int>(i);
    }
    return -1;
}

const Value* Object::Member(std::string_view name) const {
    if (kind != Kind::Class || !layout) return nullptr;
    int i = layout->Find(name);
    // A record that is still being filled can have fewer values than its layout has names.
    if (i < 0 || static_cast<std::size_t>(i) >= values.size()) return nullptr;
    return &values[static_cast<std::size_t>(i)];
}

Value* Object::Member(std::string_view name) {
    return const_cast<Value*>(static_cast<const Object*>(this)->Member(name));
}

std::string ToValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool ok = len != 0 && c <= 0xF4 && i + len <= n;
        char32_t cp = ok ? (c & (0x7F >> len)) : 0;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok) {
            // Smallest code point for each length: C0 80 decodes to 0, below 0x80, and is refused
            // as overlong.
            static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        }
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Skip the lead byte and the continuation bytes that belong to it.
            ++i;
            // len caps the skip: E0 80 80 yields one replacement, while a stray 80 has len 0 and
            // yields its own.
            while (i < n && (p[i] & 0xC0) == 0x80 && len > 1) {
                ++i;
                --len;
            }
        }
    }
    return out;
}

} // namespace kami::nrbf
