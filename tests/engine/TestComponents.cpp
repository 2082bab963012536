#include "tests/engine/TestComponents.h"

KAMI_REGISTER_TYPES {
    kami::Register<Recorder>("Recorder")
        .Field("label", &Recorder::label)
        .Runtime("updates", &Recorder::updates);
    kami::Register<EarlyRecorder>("EarlyRecorder", -100).Base<Recorder>();
    kami::Register<Holder>("Holder")
        .Field("number", &Holder::number)
        .Field("text", &Holder::text)
        .Field("target", &Holder::target)
        .Field("recorder", &Holder::recorder)
        .Field("targets", &Holder::targets)
        .Runtime("runtimeCounter", &Holder::runtimeCounter);
}

kami::Node* MakeNode(kami::Node* parent, const std::string& name, const std::string& label) {
    kami::Node* n = parent->CreateChild(name);
    if (!label.empty()) n->AddComponent<Recorder>()->label = label;
    return n;
}
