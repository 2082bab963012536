/*
 * Turns the text of a score into a `Score`, or into one error message with its source and, where
 * known, its line. Physical lines are first joined into statements, which then run in file order
 * against one shared parser state; instruments and patterns must therefore stand above the track
 * that uses them. A track is expanded at once into a flat list of notes timed in beats, with its
 * patterns, repeats and transposition worked out. Limits that depend on the whole score, such as
 * its duration, are checked after the last statement, so tempo and length may stand anywhere. The
 * first error found ends the parse.
 */
#include "tools/synth/ScoreParser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <vector>

namespace kami::synth {
namespace {

struct ParseError {
    int line;
    std::string message;
};

// Being `[[noreturn]]`, it lets callers use a value straight after the check that guards it, and
// lets `InstrumentIndex` end without a return.
[[noreturn]] void Fail(int line, std::string message) {
    throw ParseError{line, std::move(message)};
}

// Splits at blanks only, so a bar line needs blanks around it: `c4|d4` is one word and is refused
// as a note.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::size_t j = i;
        while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        // Trailing blanks leave `i` and `j` both at the end, and no empty word is added.
        if (j > i) out.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

std::optional<double> ToNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // `from_chars` does not accept a leading plus sign, so it is taken off here.
    if (s.front() == '+') s.remove_prefix(1);
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole word must be used up, so "1.5x" is refused. The finite check is needed because
    // `from_chars` also reads "inf" and "nan".
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A number or a fraction "3/4": beats are easier to read that way.
std::optional<double> ToBeats(std::string_view s) {
    // Only the first slash divides: "1/2/3" leaves "2/3" as the denominator, which is not a plain
    // number, so the word is refused.
    const auto slash = s.find('/');
    if (slash == std::string_view::npos) return ToNumber(s);
    auto num = ToNumber(s.substr(0, slash));
    auto den = ToNumber(s.substr(slash + 1));
    if (!num || !den || *den == 0.0) return std::nullopt;
    return *num / *den;
}

// Reads a number or fraction and insists on `lo` .. `hi`, both ends included. A quotient that
// overflows to infinity is caught by the range check as well. `what` names the value in the error
// message.
double Number(const std::string& word, int line, const char* what, double lo, double hi) {
    auto v = ToBeats(word);
    if (!v) Fail(line, std::string(what) + ": \"" + word + "\" is not a number");
    if (*v < lo || *v > hi) {
        std::ostringstream s;
        s << what << " " << word << " is outside " << lo << " .. " << hi;
        Fail(line, s.str());
    }
    return *v;
}

std::optional<InstrumentKind> KindNamed(std::string_view s) {
    if (s == "pluck") return InstrumentKind::Pluck;
    if (s == "clapper") return InstrumentKind::Clapper;
    if (s == "drum") return InstrumentKind::Drum;
    if (s == "flute") return InstrumentKind::Flute;
    if (s == "musicbox") return InstrumentKind::MusicBox;
    if (s == "noise") return InstrumentKind::Noise;
    return std::nullopt;
}

// One word of a track or pattern body, before it has a place in time. An absent `length` means the
// last one given still applies, while an absent `velocity` means 1 and is not carried over.
// `pitches` is filled for `Notes` only, `pattern` and `repeat` for `Pattern` only.
struct Token {
    enum class Kind { Rest, Hit, Notes, Pattern } kind = Kind::Rest;
    std::vector<std::string> pitches;
    std::optional<double> length;
    std::optional<float> velocity;
    std::string pattern;
    int repeat = 1;
};

// The capital is what tells a pattern from a note, `r` or `x` in a body, all of which are
// lower-case.
bool IsPatternName(std::string_view s) {
    return !s.empty() && std::isupper(static_cast<unsigned char>(s[0]));
}

// Checks the form of a word without looking up pattern names, so it can also be used on a pattern
// body before the patterns it names exist.
Token ParseToken(const std::string& word, int line) {
    Token t;
    if (IsPatternName(word)) {
        t.kind = Token::Kind::Pattern;
        // `Verse*3` gives the name "Verse" and 3 repeats. Without a star, `substr` takes the whole
        // word and the repeat stays 1.
        const auto star = word.find('*');
        t.pattern = word.substr(0, star);
        if (star != std::string::npos)
            t.repeat = static_cast<int>(Number(word.substr(star + 1), line, "repeat", 1, 1000));
        return t;
    }
    std::string_view rest = word;
    if (const auto at = rest.find('@'); at != std::string_view::npos) {
        t.velocity = static_cast<float>(Number(std::string(rest.substr(at + 1)), line, "velocity", 0, 2));
        rest = rest.substr(0, at);
    }
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        t.length = Number(std::string(rest.substr(colon + 1)), line, "note length", 1e-6, 1e6);
        rest = rest.substr(0, colon);
    }
    if (rest == "r") return t;
    if (rest == "x") {
        t.kind = Token::Kind::Hit;
        return t;
    }
    t.kind = Token::Kind::Notes;
    std::size_t i = 0;
    // The `<=` lets an empty name through to the check below, so a trailing plus as in `c4+` is
    // reported instead of being ignored.
    while (i <= rest.size()) {
        const auto plus = rest.find('+', i);
        const auto name = rest.substr(i, plus == std::string_view::npos ? std::string_view::npos : plus - i);
        if (!NoteFrequency(name))
            Fail(line, "\"" + word + "\" is not a note (like c4, f#3, bb2), r, x or a pattern name");
        t.pitches.emplace_back(name);
        if (plus == std::string_view::npos) break;
        i = plus + 1;
    }
    return t;
}

// Limits that keep a mistyped repeat or length from asking for more memory than a machine has.
constexpr std::size_t MaxNotes = 200000;
constexpr double MaxSeconds = 600.0;
// Token lengths may reach 1e6 beats when parsed; `Check` applies this limit once the tempo is
// known.
constexpr double MaxNoteSeconds = 60.0;

// The state of one parse. Instruments are only ever appended, so the index stored in a note stays
// valid, and patterns are kept as words that are parsed again at each use.
struct Parser {
    Score score;
    std::map<std::string, std::vector<std::string>> patterns;

    double barBeats = 0.0; // with `bar`, a '|' must fall on a bar line
    // Set by `Track` for each track, because bars are counted from the track's own start and not
    // from beat 0.
    double trackStart = 0.0;

    // Walks the words, adding notes at `cursor` and moving it on. `cursor` and `length` are
    // references so that a nested pattern continues where its caller stood and hands back both its
    // end position and its last note length. `line` is the track's line throughout, so errors and
    // notes from a pattern point to the track that plays it.
    void Expand(const std::vector<std::string>& words, int line, int instrument, int transpose,
                double& cursor, double& length, int depth) {
        // A pattern may name itself, directly or through others, since names are not resolved when
        // it is defined; this limit ends such a recursion.
        if (depth > 32) Fail(line, "patterns nest too deeply");
        for (const auto& w : words) {
            if (w == "|") {
                // With bars of 4 and a track starting at beat 2, a bar line at beat 6 is 0 beats
                // in and passes, while one at beat 7 is 1 beat in and fails. Without `bar`, both
                // values are 0 and every '|' passes.
                const double into = barBeats > 0.0 ? std::fmod(cursor - trackStart, barBeats) : 0.0;
                // Fractions such as 1/3 add up with rounding, so the remainder may land just under
                // a full bar as well as just over 0; the distance to the nearer bar line is what
                // counts.
                if (std::min(into, barBeats - into) > 1e-6) {
                    std::ostringstream s;
                    s << "'|' at beat " << cursor << " is " << into << " beats into a bar of " << barBeats;
                    Fail(line, s.str());
                }
                continue;
            }
            const Token t = ParseToken(w, line);
            if (t.kind == Token::Kind::Pattern) {
                // The lookup happens while a track expands, so a pattern may name one defined
                // below it, as long as both stand above the track.
                auto it = patterns.find(t.pattern);
                if (it == patterns.end())
                    Fail(line, "unknown pattern \"" + t.pattern + "\" (define it above its use)");
                for (int r = 0; r < t.repeat; ++r)
                    Expand(it->second, line, instrument, transpose, cursor, length, depth + 1);
                continue;
            }
            // Stays in force for the words that follow, rests included: `c4:1/2 d4 r:1 e4` from
            // beat 0 puts c4 at 0, d4 at 0.5 and e4 at 2, the last one a beat long.
            if (t.length) length = *t.length;
            if (t.kind == Token::Kind::Hit || t.kind == Token::Kind::Notes) {
                std::vector<double> freqs;
                // Frequency 0 stands for the instrument's base pitch, which is why transposition
                // has no effect on a hit.
                if (t.kind == Token::Kind::Hit) freqs.push_back(0.0);
                // `ParseToken` has already accepted these names, and `transpose` plays no part in
                // whether a name is valid, so the result always holds a value.
                for (const auto& p : t.pitches)
                    freqs.push_back(*NoteFrequency(p, transpose));
                // All notes of a chord get the same start and length; the cursor moves only once,
                // after the loop.
                for (double f : freqs) {
                    if (score.notes.size() >= MaxNotes)
                        Fail(line, "more than " + std::to_string(MaxNotes) + " notes");
                    Note n;
                    n.start = cursor;
                    n.length = length;
                    n.frequency = f;
                    n.velocity = t.velocity.value_or(1.0f);
                    n.instrument = instrument;
                    n.line = line;
                    score.notes.push_back(n);
                }
            }
            cursor += length;
        }
    }

    int InstrumentIndex(const std::string& name, int line) {
        for (std::size_t i = 0; i < score.instruments.size(); ++i)
            if (score.instruments[i].name == name) return static_cast<int>(i);
        Fail(line, "unknown instrument \"" + name + "\" (define it with an instrument line above)");
    }

    // Builds the instrument in a local, which joins the score only after every setting has passed.
    void DefineInstrument(const std::vector<std::string>& w, int line) {
        if (w.size() < 3)
            Fail(line, "instrument needs a name and a kind (pluck, clapper, drum, flute, musicbox, noise)");
        Instrument in;
        in.name = w[1];
        if (IsPatternName(in.name)) Fail(line, "instrument names start with a lower-case letter");
        for (const auto& other : score.instruments)
            if (other.name == in.name) Fail(line, "instrument \"" + in.name + "\" is defined twice");
        auto kind = KindNamed(w[2]);
        if (!kind) Fail(line, "unknown instrument kind \"" + w[2] + "\"");
        in.kind = *kind;
        // The command, the name and the kind take three words: `instrument lead pluck gain 0.5`
        // leaves two, one pair.
        if ((w.size() - 3) % 2 != 0) Fail(line, "instrument settings come in pairs: name value");
        for (std::size_t i = 3; i + 1 < w.size(); i += 2) {
            const auto& k = w[i];
            const auto& v = w[i + 1];
            // Checks the range and narrows to `float`; `base` is stored as a `double` and calls
            // `Number` directly. The lower limits of `decay` and `base` are above 0, so their
            // "kind's own" default applies only when the setting is left out.
            auto f = [&](double lo, double hi) {
                return static_cast<float>(Number(v, line, k.c_str(), lo, hi));
            };
            if (k == "gain")
                in.gain = f(0, 4);
            else if (k == "pan")
                in.pan = f(-1, 1);
            else if (k == "attack")
                in.attack = f(0, 10);
            else if (k == "release")
                in.release = f(0, 10);
            else if (k == "decay")
                in.decay = f(0.005, 20);
            else if (k == "hold")
                in.hold = f(0, 20);
            else if (k == "tone")
                in.tone = f(0, 1);
            else if (k == "glide")
                in.glide = f(-48, 48);
            else if (k == "vibrato")
                in.vibrato = f(0, 2);
            else if (k == "breath")
                in.breath = f(0, 1);
            else if (k == "width")
                in.width = f(0.05, 6);
            else if (k == "send")
                in.send = f(0, 2);
            else if (k == "base")
                in.base = Number(v, line, "base", 20, 15000);
            else
                Fail(line, "unknown instrument setting \"" + k + "\"");
        }
        score.instruments.push_back(in);
    }

    void Track(const std::vector<std::string>& head, const std::vector<std::string>& body, int line) {
        // at BEAT INSTRUMENT [xN] [transpose N]
        if (head.size() < 3) Fail(line, "a track reads: at <beat> <instrument> [xN] [transpose N]: notes");
        double cursor = Number(head[1], line, "start beat", 0, 1e6);
        const int instrument = InstrumentIndex(head[2], line);
        int repeat = 1;
        int transpose = 0;
        for (std::size_t i = 3; i < head.size(); ++i) {
            // The size test keeps a lone `x` from being read as a repeat without a count.
            if (head[i].size() > 1 && head[i][0] == 'x') {
                repeat = static_cast<int>(Number(head[i].substr(1), line, "repeat", 1, 1000));
            } else if (head[i] == "transpose" && i + 1 < head.size()) {
                // `++i` steps over the value. A `transpose` at the very end has none and falls
                // through to the error.
                transpose = static_cast<int>(Number(head[++i], line, "transpose", -48, 48));
            } else {
                Fail(line, "unexpected \"" + head[i] + "\" in a track heading");
            }
        }
        // Every track starts with one-beat notes, but the repeats of a track share `length` and
        // `cursor`. For `at 0 lead x2: c4 d4:2` the first pass puts c4 at 0 for 1 beat and d4 at
        // 1; the second puts c4 at 3, now for 2 beats, and d4 at 5.
        double length = 1.0;
        trackStart = cursor;
        for (int r = 0; r < repeat; ++r)
            Expand(body, line, instrument, transpose, cursor, length, 0);
    }

    // Runs one joined statement; `line` is where it began, also for errors in its continuation
    // lines. A setting given twice keeps the later value. `bar` takes effect on the tracks below
    // it only, as bar lines are checked during expansion.
    void Statement(const std::string& text, int line) {
        // The first colon ends the heading, and later ones belong to note lengths: `at 0 lead:
        // c4:2` has the body `c4:2`.
        const auto colon = text.find(':');
        const auto first = Words(text);
        const std::string keyword = first.empty() ? std::string() : first[0];
        if (keyword == "pattern" || keyword == "at") {
            if (colon == std::string::npos) Fail(line, "missing ':' before the notes");
            const auto head = Words(text.substr(0, colon));
            const auto body = Words(text.substr(colon + 1));
            if (keyword == "pattern") {
                if (head.size() != 2 || !IsPatternName(head[1]) || head[1].find('*') != std::string::npos)
                    Fail(line, "a pattern reads: pattern <Name>: notes (the name starts with a capital)");
                if (patterns.count(head[1])) Fail(line, "pattern \"" + head[1] + "\" is defined twice");
                // The tokens are thrown away; parsing them here reports a malformed word at the
                // pattern's own line, even if no track uses the pattern.
                for (const auto& w : body)
                    if (w != "|") ParseToken(w, line);
                patterns[head[1]] = body;
            } else {
                Track(head, body, line);
            }
            return;
        }
        const auto w = Words(text);
        // Returns a reference into `w`, which lives until the end of the statement. The value is a
        // single word, so a name cannot contain blanks.
        auto one = [&](const char* what) -> const std::string& {
            if (w.size() != 2) Fail(line, std::string(what) + " takes one value");
            return w[1];
        };
        if (keyword == "name")
            score.name = one("name");
        else if (keyword == "rate")
            score.sampleRate = static_cast<int>(Number(one("rate"), line, "rate", 8000, 96000));
        else if (keyword == "channels")
            score.channels = static_cast<int>(Number(one("channels"), line, "channels", 1, 2));
        else if (keyword == "pitch")
            score.pitch = Number(one("pitch"), line, "pitch", 0.25, 4);
        else if (keyword == "bar")
            score.bar = barBeats = Number(one("bar"), line, "bar", 0.25, 64);
        else if (keyword == "tempo")
            score.tempo = Number(one("tempo"), line, "tempo", 10, 600);
        else if (keyword == "length")
            score.length = Number(one("length"), line, "length", 1e-3, 1e5);
        else if (keyword == "tail")
            score.tail = Number(one("tail"), line, "tail", 0, 30);
        else if (keyword == "fadeout")
            score.fadeOut = Number(one("fadeout"), line, "fadeout", 0, 30);
        else if (keyword == "peak")
            score.peak = Number(one("peak"), line, "peak", -40, 0);
        else if (keyword == "seed")
            score.seed = static_cast<std::uint32_t>(Number(one("seed"), line, "seed", 0, 4294967295.0));
        else if (keyword == "quality")
            score.quality = static_cast<int>(Number(one("quality"), line, "quality", -1, 10));
        else if (keyword == "loop") {
            if (w.size() != 1) Fail(line, "loop takes no value");
            score.loop = true;
        } else if (keyword == "reverb") {
            // The size is tested before `w[1]` and `w[3]` are read.
            if (w.size() != 2 && !(w.size() == 4 && w[2] == "room"))
                Fail(line, "reverb reads: reverb <wet> [room <size>]");
            score.reverb = static_cast<float>(Number(w[1], line, "reverb", 0, 1));
            if (w.size() == 4) score.room = static_cast<float>(Number(w[3], line, "room", 0, 1));
        } else if (keyword == "instrument") {
            DefineInstrument(w, line);
        } else {
            Fail(line, "unknown statement \"" + keyword + "\"");
        }
    }

    // Runs after all statements, because these rules combine settings that may come in any order.
    void Check() {
        const double rendered = score.sampleRate * score.pitch;
        // `RenderRate` rounds to a whole rate, so a fractional product would shift pitch and time
        // slightly. 44100 × 1.25 = 55125 passes; 22050 × 1.25 = 27562.5 does not.
        if (std::abs(rendered - std::round(rendered)) > 1e-6)
            Fail(0, "rate × pitch must be a whole number of samples per second");
        if (score.loop && score.length <= 0.0) Fail(0, "a loop needs a length");
        if (score.notes.empty()) Fail(0, "the score has no notes");
        // Notes may ring past `length`, so the later of the two ends counts.
        double end = score.length;
        for (const auto& n : score.notes)
            end = std::max(end, n.start + n.length);
        if (end * score.BeatSeconds() + score.tail > MaxSeconds) {
            std::ostringstream s;
            s << "the score lasts " << end * score.BeatSeconds() << " s; at most " << MaxSeconds
              << " s are rendered";
            Fail(0, s.str());
        }
        for (const auto& n : score.notes) {
            if (n.length * score.BeatSeconds() > MaxNoteSeconds) {
                std::ostringstream s;
                s << "a note lasts " << n.length * score.BeatSeconds() << " s; at most " << MaxNoteSeconds
                  << " s";
                Fail(n.line, s.str());
            }
            // A `length` of 0 ends the score with its last note, so there is nothing to compare.
            // The small margin makes a start that rounding left just below the end count as being
            // at the end.
            if (score.length > 0.0 && n.start >= score.length - 1e-9) {
                std::ostringstream s;
                s << "a note starts at beat " << n.start << ", at or after the end (length " << score.length
                  << ")";
                Fail(n.line, s.str());
            }
        }
    }
};

} // namespace

// Accepts a letter a .. g, an optional `#` or `b`, and an octave 0 .. 8. In "bb2" the first b is
// the note and the second the flat.
std::optional<double> NoteFrequency(std::string_view name, int transpose) {
    if (name.size() < 2 || name.size() > 3) return std::nullopt;
    static constexpr int Steps[] = {9, 11, 0, 2, 4, 5, 7}; // a b c d e f g
    const char letter = name[0];
    if (letter < 'a' || letter > 'g') return std::nullopt;
    // Semitones count from c, where the octave number changes, so a and b stand at 9 and 11.
    int semitone = Steps[letter - 'a'];
    std::size_t i = 1;
    if (name.size() == 3) {
        if (name[1] == '#')
            semitone += 1;
        else if (name[1] == 'b')
            semitone -= 1;
        else
            return std::nullopt;
        i = 2;
    }
    if (name[i] < '0' || name[i] > '8') return std::nullopt;
    // "a4" gives 12 * 5 + 9 = 69, which is 440 Hz. An accidental may cross the octave: "cb4" gives
    // 60 - 1 = 59, the same as "b3".
    const int midi = 12 * (name[i] - '0' + 1) + semitone + transpose;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Reads the text line by line but runs a statement only when the next unindented line shows that
// it is complete. `result.score` is set only if everything passed; a `ParseError` fills
// `result.error` instead.
ParseResult ParseScore(std::string_view text, std::string_view source) {
    Parser p;
    ParseResult result;
    try {
        // A line that starts with blanks continues the statement above it, so long tracks can be
        // written bar by bar.
        std::string statement;
        int statementLine = 0;
        int lineNo = 0;
        std::size_t pos = 0;
        // The `<=` still gives an empty text or a final newline one empty last line, which is
        // skipped; `pos` then lies past the end and the loop stops.
        while (pos <= text.size()) {
            auto end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string line(text.substr(pos, end - pos));
            pos = end + 1;
            ++lineNo;
            // A comment starts with '#' at the start of a line or after a blank; inside a word
            // it is a sharp (f#4).
            for (std::size_t h = line.find('#'); h != std::string::npos; h = line.find('#', h + 1))
                if (h == 0 || std::isspace(static_cast<unsigned char>(line[h - 1]))) {
                    line.erase(h);
                    break;
                }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank and comment-only lines are passed over without ending the statement, so they
            // may stand between a track and its continuation. Past this point `line[0]` exists.
            if (Words(line).empty()) continue;
            const bool continues = std::isspace(static_cast<unsigned char>(line[0]));
            if (continues) {
                if (statement.empty()) Fail(lineNo, "an indented line continues nothing");
                statement += ' ';
                // The joining blank keeps the last word of one line apart from the first of the
                // next.
                statement += line;
                continue;
            }
            if (!statement.empty()) p.Statement(statement, statementLine);
            statement = line;
            statementLine = lineNo;
        }
        // No further line follows to trigger the last statement, so it is run here, before the
        // checks.
        if (!statement.empty()) p.Statement(statement, statementLine);
        p.Check();
        if (p.score.name.empty()) p.score.name = std::string(source);
        result.score = std::move(p.score);
    } catch (const ParseError& e) {
        result.error = std::string(source) + (e.line > 0 ? ":" + std::to_string(e.line) : std::string()) +
                       ": " + e.message;
    }
    return result;
}

} // namespace kami::synth
