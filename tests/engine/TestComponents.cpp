/*
 * Registers the test components and their copyable fields with the engine's type registry, and
 * builds child nodes that can carry a labelled Recorder.
 */
#include "tests/engine/TestComponents.h"

KAMI_REGISTER_TYPES {
    kami::Register<Recorder>("Recorder").KAMI_FIELD(label).KAMI_RUNTIME(updates);
    kami::Register<EarlyRecorder>("EarlyRecorder", -100).Base<Recorder>();
    kami::Register<Holder>("Holder")
        .KAMI_FIELD(number)
        .KAMI_FIELD(text)
        .KAMI_FIELD(target)
        .KAMI_FIELD(recorder)
        .KAMI_FIELD(targets)
        .KAMI_RUNTIME(runtimeCounter);
}

// An empty label, the default, leaves the node without a Recorder.
kami::Node* MakeNode(kami::Node* parent, const std::string& name, const std::string& label) {
    kami::Node* n = parent->CreateChild(name);
    if (!label.empty()) n->AddComponent<Recorder>()->label = label;
    return n;
}
