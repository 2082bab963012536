#pragma once

#include "platform/app/Replay.h"
#include "platform/engine/Math.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kami {

class Engine;

// Writes what the player does as a scenario that plays it again: the start (screen, seed, the
// wall clock, the command-line options that shape the game, the files of the data directory),
// then every tap, drag, two-finger tap, back, key, controller button and wheel turn with the
// frame it happened in, positions in reference units, and before each a checkpoint of the state
// for the replay to compare. The file is rewritten (atomically) after every step, so a session
// that ends in a crash keeps everything up to it.
class Recorder final {
public:
    struct Start {
        std::string screen;
        std::int32_t seed = 0;
        std::int64_t clockMs = 0;
        std::vector<std::string> arguments;
    };
    Recorder(std::filesystem::path file, Start start);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Before the start screen is built: keeps a copy of the data directory's files beside the
    // scenario, for the replay to start from.
    void KeepStartFiles();
    // Once the start screen is there, before the first frame: the first checkpoint.
    void Begin(const Engine& engine);
    // In frame `frame`, right after its input was latched (nothing of the frame has run yet).
    void Latched(const Engine& engine, std::int64_t frame);
    // Keys, buttons and the wheel as they are fed, before frame `frame` latches them.
    void Key(const Engine& engine, std::int64_t frame, const std::string& step);
    // After the last frame: the final checkpoint; writes the file.
    void Finish(const Engine& engine, std::int64_t lastFrame);
    // A YAML double-quoted scalar, as the scenario is written.
    [[nodiscard]] static std::string Quote(const std::string& text);
    // Where the last write failed (empty when it did not).
    [[nodiscard]] const std::string& Failure() const { return failure; }

private:
    void Checkpoint(const Engine& engine, std::int64_t frame);
    void Add(std::int64_t frame, std::string step);
    void Write();
    [[nodiscard]] std::string Point(const Engine& engine, Vector2 screen) const;

    std::filesystem::path file;
    Start start;
    std::vector<std::pair<std::string, std::string>> startFiles; // name in the data dir, copy
    struct Step {
        std::int64_t frame;
        std::string text;
    };
    std::vector<Step> steps;
    std::int64_t checkpointFrame = -1;
    std::optional<std::set<std::string>> lastActive;
    // A press being held: where it went, frame by frame.
    std::int64_t pressFrame = -1;
    std::vector<std::string> path;
    bool pressFromKeys = false;
    bool finished = false;
    std::string failure;
};

} // namespace kami
