/*
 * Builds read-only sound clips that hold their sound in one of three forms: float samples, 16-bit
 * samples or still-encoded Ogg Vorbis bytes. Load reads a file and offers Ogg data to Stream
 * first; what Stream refuses goes to Decode, which picks a decoder by the first four bytes and
 * ends in FromSamples or FromSamples16. The factories run ShapeOk before they construct a clip,
 * because the sample constructors divide by the channel count. A null pointer means failure.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioDecoders.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kami {

// The frame count is taken from the member because the parameter has been moved from. Members are
// initialized in the order the class declares them, so the samples must stay declared before the
// count. 9600 stereo samples make 4800 frames.
AudioClip::AudioClip(Token, std::vector<float> s, int c, int rate, std::string n)
    : samples(std::move(s)), channels(c), sampleRate(rate),
      frames(static_cast<std::int64_t>(samples.size() / static_cast<std::size_t>(c))), name(std::move(n)) {}

AudioClip::AudioClip(Token, std::vector<std::int16_t> s, int c, int rate, std::string n)
    : samples16(std::move(s)), channels(c), sampleRate(rate),
      frames(static_cast<std::int64_t>(samples16.size() / static_cast<std::size_t>(c))), name(std::move(n)) {}

// Encoded bytes do not reveal their length, so the caller passes the frame count it got from
// probing the stream.
AudioClip::AudioClip(Token, std::vector<std::uint8_t> e, int c, int rate, std::int64_t f, std::string n)
    : encoded(std::move(e)), channels(c), sampleRate(rate), frames(f), name(std::move(n)) {}

namespace {

bool ShapeOk(int channels, int sampleRate, std::string* error) {
    if (channels < 1 || channels > AudioClip::MaxChannels) {
        if (error) *error = std::to_string(channels) + " channels; only mono and stereo are supported";
        return false;
    }
    if (sampleRate < 1 || sampleRate > 384000) {
        if (error) *error = "sample rate " + std::to_string(sampleRate) + " Hz is out of range";
        return false;
    }
    return true;
}

} // namespace

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::vector<float> interleaved, int channels,
                                                        int sampleRate, std::string name,
                                                        std::string* error) {
    if (!ShapeOk(channels, sampleRate, error)) return nullptr;
    // Drops an incomplete last frame: 7 stereo samples become 6, so the size is a whole number of
    // frames.
    interleaved.resize(interleaved.size() - interleaved.size() % static_cast<std::size_t>(channels));
    return std::make_shared<const AudioClip>(Token{}, std::move(interleaved), channels, sampleRate,
                                             std::move(name));
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples16(std::vector<std::int16_t> interleaved, int channels,
                                                          int sampleRate, std::string name,
                                                          std::string* error) {
    if (!ShapeOk(channels, sampleRate, error)) return nullptr;
    interleaved.resize(interleaved.size() - interleaved.size() % static_cast<std::size_t>(channels));
    if (interleaved.empty()) // an empty 16-bit clip would read as a float one; both are silent
        return FromSamples({}, channels, sampleRate, std::move(name), error);
    interleaved.shrink_to_fit();
    return std::make_shared<const AudioClip>(Token{}, std::move(interleaved), channels, sampleRate,
                                             std::move(name));
}

// The error text has two uses: with a null result it says why decoding failed, with a clip it
// carries the decoder's warning, if there was one. Callers must look at the pointer first.
std::shared_ptr<const AudioClip> AudioClip::Decode(std::span<const std::uint8_t> bytes,
                                                   const std::string& name, std::string& error) {
    DecodedAudio decoded;
    bool ok = false;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        ok = DecodeWav(bytes, decoded, error);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        ok = DecodeVorbis(bytes, decoded, error);
    } else {
        error = bytes.empty() ? "file is empty" : "neither an Ogg Vorbis nor a WAV file";
    }
    if (!ok) return nullptr;
    if (!decoded.warning.empty()) error = decoded.warning;
    // The limit counts samples of all channels, as the vector does: a limit of 10 seconds at 48000
    // Hz in stereo would be 960000.
    const std::size_t longSamples = static_cast<std::size_t>(LongClipSeconds * decoded.sampleRate) *
                                    static_cast<std::size_t>(std::max(decoded.channels, 1));
    // Long float clips are converted to 16 bits, which halves their memory. The upper clamp keeps
    // full scale inside the type: 1.0 becomes 32767 where 32768 would overflow, -1.0 becomes
    // -32768 and 0.5 becomes 16384. The float vector is then emptied, so only one form goes on.
    if (decoded.samples16.empty() && decoded.samples.size() > longSamples) {
        decoded.samples16.resize(decoded.samples.size());
        for (std::size_t i = 0; i < decoded.samples.size(); ++i)
            decoded.samples16[i] = static_cast<std::int16_t>(
                std::lround(std::clamp(decoded.samples[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
        decoded.samples = {};
    }
    if (!decoded.samples16.empty())
        return FromSamples16(std::move(decoded.samples16), decoded.channels, decoded.sampleRate, name,
                             &error);
    return FromSamples(std::move(decoded.samples), decoded.channels, decoded.sampleRate, name, &error);
}

// The bytes are moved from only in the last statement, after every check has passed. On a null
// result the caller's vector is therefore still whole, and Load relies on that to decode the same
// bytes.
std::shared_ptr<const AudioClip> AudioClip::Stream(std::vector<std::uint8_t>&& bytes, const std::string& name,
                                                   std::string& error, double longerThan) {
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "OggS", 4) != 0) {
        error = "not an Ogg Vorbis file";
        return nullptr;
    }
    VorbisShape shape;
    if (!ProbeVorbis(bytes, shape, error)) return nullptr;
    // A damaged last page may state any length; what no game music reaches is not believed.
    constexpr std::int64_t MostFrames = std::int64_t{1} << 28;
    if (shape.frames <= 0 || shape.frames > MostFrames) {
        error = "the stream states no usable length";
        return nullptr;
    }
    // A clip of exactly the limit is refused too: at 44100 Hz and a limit of 10 seconds, 441000
    // frames are short and 441001 are streamed.
    if (shape.frames <= longerThan * shape.sampleRate) {
        error = "the stream is short";
        return nullptr;
    }
    if (!ShapeOk(shape.channels, shape.sampleRate, &error)) return nullptr;
    bytes.shrink_to_fit();
    return std::make_shared<const AudioClip>(Token{}, std::move(bytes), shape.channels, shape.sampleRate,
                                             shape.frames, name);
}

std::shared_ptr<const AudioClip> AudioClip::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogError("Audio: cannot open sound file '" + path + "'");
        return nullptr;
    }
    // Read in one go: music files are hundreds of kilobytes, and a frame waits for this.
    std::vector<std::uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        // Cut to what was really read, so a short read leaves no zero bytes at the end for the
        // decoder to see.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    } else if (size < 0) { // not a file one can seek in
        // The failed seek left the stream in a failed state, in which nothing could be read;
        // clearing it lets the iterators read to the end.
        in.clear();
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (in.bad()) {
        LogError("Audio: cannot read sound file '" + path + "'");
        return nullptr;
    }
    std::string message;
    // Music is streamed; a file that cannot be is decoded whole, which also says what is wrong.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        if (auto clip = Stream(std::move(bytes), path, message, LongClipSeconds)) return clip;
        // Stream's reason for refusing is dropped, since text left here would be logged as a
        // warning about a clip that then decodes well.
        message.clear();
    }
    auto clip = Decode(bytes, path, message);
    if (!clip)
        LogError("Audio: cannot decode sound file '" + path + "': " + message);
    else if (!message.empty())
        LogWarning("Audio: sound file '" + path + "': " + message);
    return clip;
}

} // namespace kami
