#pragma once

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/TypeRegistry.h"

#include <string>
#include <vector>

// Components that write every lifecycle call to a shared journal, so tests can compare orders.
struct Journal {
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static void Add(const std::string& s) { Lines().push_back(s); }
    static void Clear() { Lines().clear(); }
};

class Recorder : public kami::Component {
public:
    std::string label = "?";
    bool logUpdates = true;
    int updates = 0;

    void Awake() override { Journal::Add(label + ".Awake"); }
    void OnEnable() override { Journal::Add(label + ".OnEnable"); }
    void Start() override { Journal::Add(label + ".Start"); }
    void Update() override {
        ++updates;
        if (logUpdates) Journal::Add(label + ".Update");
    }
    void OnDisable() override { Journal::Add(label + ".OnDisable"); }
    void OnDestroy() override { Journal::Add(label + ".OnDestroy"); }
};

// Runs before ordinary components (a lower execution priority).
class EarlyRecorder final : public Recorder {};

// Designer fields of every kind and a runtime field, for copying tests.
class Holder final : public kami::Component {
public:
    int number = 1;
    std::string text = "default";
    kami::Ref<kami::Node> target;
    kami::Ref<Recorder> recorder;
    std::vector<kami::Ref<kami::Node>> targets;
    int runtimeCounter = 0; // not a designer field: copies start from 0
};

kami::Node* MakeNode(kami::Node* parent, const std::string& name, const std::string& label = "");
