/*
 * Finds states and parameters by name with linear scans, and builds the table that lets clips in
 * different states share one index per animated property. IndexProperties has to run again
 * whenever states, clips or tracks change, because the indices it stores refer to the table it has
 * just rebuilt.
 */
#include "platform/anim/AnimatorController.h"

namespace kami {

int AnimatorController::FindState(std::string_view name) const {
    // Callers may qualify the name with the layer, as "Base Layer.Close".
    constexpr std::string_view layerPrefix = "Base Layer.";
    if (name.starts_with(layerPrefix)) name.remove_prefix(layerPrefix.size());
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

bool AnimatorController::HasAnimations() const {
    for (auto& s : states)
        if (s.clip) return true;
    return false;
}

void AnimatorController::IndexProperties() {
    properties.clear();
    for (auto& s : states) {
        s.trackProperty.clear();
        if (!s.clip) continue;
        for (auto& track : s.clip->tracks) {
            int index = -1;
            for (std::size_t i = 0; i < properties.size(); ++i)
                if (properties[i].SameAs(track.property)) {
                    index = static_cast<int>(i);
                    break;
                }
            // Indices follow first appearance: if one state's tracks animate A and B and the next
            // state's animate B and C, the table becomes A, B, C and the second state gets 1, 2.
            if (index < 0) {
                index = static_cast<int>(properties.size());
                properties.push_back(track.property);
            }
            s.trackProperty.push_back(index);
        }
    }
}

} // namespace kami
