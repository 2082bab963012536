/*
 * Turns JSON text into a JsonValue tree by recursive descent, and converts number text to int64 on
 * request. ParseJson runs one JsonParser over the text: Parse looks at the next character, reads a
 * scalar or calls itself for the children, and moves the shared cursor past what it has read. An
 * error at any depth is thrown as a Failure, which ParseJson turns into a false result and a
 * message. Numbers stay as written until AsInt64 is called, so large integers lose no digits to a
 * double.
 */
#include "tools/save/JsonValue.h"

#include "platform/nrbf/Graph.h"

#include <charconv>

namespace kami::save {
namespace {

// Bounds the recursion of Parse, and so its stack use. The root has depth 0, so a value with 64
// containers around it is still read and one with 65 is refused.
constexpr int kMaxDepth = 64;

struct Failure {
    std::string message;
};

class JsonParser {
public:
    explicit JsonParser(std::string_view in) : in(in) {}

    JsonValue Document() {
        JsonValue v = Parse(0);
        Space();
        if (pos != in.size()) Fail("text after the end of the document");
        return v;
    }

private:
    // The line is counted from the start of the input up to the cursor, and only once an error has
    // occurred, so ordinary parsing keeps no line counter.
    [[noreturn]] void Fail(const std::string& what) {
        std::size_t line = 1;
        for (std::size_t i = 0; i < pos && i < in.size(); ++i)
            if (in[i] == '\n') ++line;
        throw Failure{"line " + std::to_string(line) + ": " + what};
    }

    void Space() {
        while (pos < in.size() && (in[pos] == ' ' || in[pos] == '\t' || in[pos] == '\n' || in[pos] == '\r'))
            ++pos;
    }

    // Moves the cursor only on a match. What follows the word is not looked at here: in "truex"
    // the x is left for the caller, which fails on it as unexpected text.
    bool Take(std::string_view word) {
        if (in.substr(pos, word.size()) != word) return false;
        pos += word.size();
        return true;
    }

    JsonValue Parse(int depth) {
        if (depth > kMaxDepth) Fail("nesting deeper than " + std::to_string(kMaxDepth));
        Space();
        if (pos >= in.size()) Fail("unexpected end of the document");
        JsonValue v;
        char c = in[pos];
        if (c == '{') {
            v.type = JsonValue::Type::Object;
            ++pos;
            Space();
            // An empty object has to be caught before the loop, because the loop demands a member
            // name on each pass. That demand is also what refuses a trailing comma, as in
            // {"a":1,}.
            if (pos < in.size() && in[pos] == '}') {
                ++pos;
                return v;
            }
            for (;;) {
                Space();
                if (pos >= in.size() || in[pos] != '"') Fail("expected a member name");
                std::string key = String();
                Space();
                if (pos >= in.size() || in[pos] != ':') Fail("expected ':' after a member name");
                ++pos;
                // Members are appended as they come, duplicates included; rejecting a repeated
                // name is left to the code that reads the tree.
                v.members.push_back({std::move(key), Parse(depth + 1)});
                Space();
                if (pos < in.size() && in[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < in.size() && in[pos] == '}') {
                    ++pos;
                    return v;
                }
                Fail("expected ',' or '}' in an object");
            }
        }
        if (c == '[') {
            v.type = JsonValue::Type::Array;
            ++pos;
            Space();
            // As with objects, the empty case comes first. After a comma the loop calls Parse,
            // which refuses a closing bracket, so [1,] fails.
            if (pos < in.size() && in[pos] == ']') {
                ++pos;
                return v;
            }
            for (;;) {
                v.items.push_back(Parse(depth + 1));
                Space();
                if (pos < in.size() && in[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < in.size() && in[pos] == ']') {
                    ++pos;
                    return v;
                }
                Fail("expected ',' or ']' in an array");
            }
        }
        if (c == '"') {
            v.type = JsonValue::Type::String;
            v.text = String();
            return v;
        }
        if (Take("true")) {
            v.type = JsonValue::Type::Bool;
            v.boolean = true;
            return v;
        }
        if (Take("false")) {
            v.type = JsonValue::Type::Bool;
            return v;
        }
        // A fresh JsonValue is already Null with boolean false, so null needs no assignment and
        // false above sets only the type.
        if (Take("null")) return v;
        if (c == '-' || (c >= '0' && c <= '9')) {
            v.type = JsonValue::Type::Number;
            v.text = Number();
            return v;
        }
        Fail(std::string("unexpected character '") + c + "'");
    }

    // Checks the JSON number grammar and returns the exact characters it covered. Parse has
    // already seen a minus sign or digit at the cursor, so the first read is in bounds.
    std::string Number() {
        std::size_t start = pos;
        auto digits = [&] {
            std::size_t from = pos;
            while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9')
                ++pos;
            return pos > from;
        };
        if (in[pos] == '-') ++pos;
        // A leading zero stands alone: for 01 the number ends after the 0, and the caller then
        // fails on the 1.
        if (pos < in.size() && in[pos] == '0')
            ++pos;
        else if (!digits())
            Fail("a malformed number");
        if (pos < in.size() && in[pos] == '.') {
            ++pos;
            if (!digits()) Fail("a malformed number");
        }
        if (pos < in.size() && (in[pos] == 'e' || in[pos] == 'E')) {
            ++pos;
            if (pos < in.size() && (in[pos] == '+' || in[pos] == '-')) ++pos;
            if (!digits()) Fail("a malformed number");
        }
        return std::string(in.substr(start, pos - start));
    }

    unsigned Hex4() {
        // Checked once up front so that the four reads below stay inside the input.
        if (pos + 4 > in.size()) Fail("a cut-short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char h = in[pos++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= static_cast<unsigned>(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= static_cast<unsigned>(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= static_cast<unsigned>(h - 'A' + 10);
            else
                Fail("a malformed \\u escape");
        }
        return v;
    }

    // Appends one code point as one to four bytes, six payload bits in each continuation byte. For
    // example U+20AC takes the three-byte branch and gives E2 82 AC. String replaces surrogates
    // before calling this.
    static void Utf8(std::string& out, char32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Expects the cursor on the opening quote and leaves it just after the closing one.
    std::string String() {
        ++pos; // opening quote
        std::string out;
        for (;;) {
            if (pos >= in.size()) Fail("a string without its closing quote");
            char c = in[pos++];
            if (c == '"') break;
            // The cast matters where char is signed: without it the bytes of non-ASCII UTF-8 would
            // be negative and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) Fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= in.size()) Fail("a string without its closing quote");
            char e = in[pos++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t cp = Hex4();
                // Characters above U+FFFF are written as two escapes. For D83D and DE00 the sum is
                // 0x10000 + 0xF400 + 0x200 = 0x1F600. If the second escape is no low surrogate,
                // the cursor goes back so that it is decoded on its own: D800 followed by 0041
                // gives U+FFFD and then A.
                if (cp >= 0xD800 && cp <= 0xDBFF && in.substr(pos, 2) == "\\u") {
                    std::size_t save = pos;
                    pos += 2;
                    char32_t low = Hex4();
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    else
                        pos = save;
                }
                if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD; // a lone surrogate
                Utf8(out, cp);
                break;
            }
            default:
                Fail(std::string("an unknown escape \\") + e);
            }
        }
        // Raw bytes from 0x20 up were copied without checking their encoding, so the whole string
        // goes through ToValidUtf8 at the end.
        return nrbf::ToValidUtf8(out);
    }

    // A view, not a copy: the text must outlive the parser. The cursor never passes its end, which
    // the substr calls rely on, since substr throws beyond it.
    std::string_view in;
    std::size_t pos = 0;
};

} // namespace

// The type test keeps a String such as "12" from passing as a number. Text with a fraction or
// exponent is refused even when its value is whole, as in 1.0 or 1e3, and a value beyond int64
// fails in from_chars.
bool JsonValue::AsInt64(std::int64_t& out) const {
    if (type != Type::Number || text.find_first_of(".eE") != std::string::npos) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && ptr == text.data() + text.size();
}

// The tree is assigned only after the whole document has parsed, so a failure leaves the caller's
// value as it was. Success leaves the error string untouched.
bool ParseJson(std::string_view text, JsonValue& out, std::string& error) {
    try {
        out = JsonParser(text).Document();
        return true;
    } catch (const Failure& f) {
        error = f.message;
        return false;
    }
}

} // namespace kami::save
