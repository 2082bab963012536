#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/engine/Object.h"

namespace kami {

class Node;
class Component;
struct FieldInfo;

// One animated property of one animator, resolved on its tree: the node, the component and the
// field it writes. Held by handles, so a target destroyed meanwhile is skipped, not written.
class PropertyBinding final {
public:
    // Looks the property up below `root`; false (and `why` says what is missing) if it is not there.
    bool Resolve(Node& root, const AnimatedProperty& property, std::string& why);
    [[nodiscard]] bool Resolved() const { return resolved; }
    // The property's present value; false if its target is gone.
    bool Read(AnimationSample& out) const;
    void Write(const AnimationSample& value) const;
    [[nodiscard]] bool IsActiveOf(const Node* node) const;

    AnimationSample defaultValue;
    bool hasDefault = false;

private:
    const AnimatedProperty* property = nullptr;
    Ref<Node> node;
    Ref<Component> component;
    const FieldInfo* field = nullptr;
    bool resolved = false;
};

} // namespace kami
