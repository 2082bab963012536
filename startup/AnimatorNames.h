#pragma once

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"

#include <initializer_list>
#include <string>
#include <vector>

// Content checks of the names the way-in screens play and trigger: an animator that is set must
// have each state and each trigger parameter the code asks it for by name.
namespace animator_names {

inline void Require(const kami::Ref<kami::Animator>& ref, const char* field,
                    std::initializer_list<const char*> states, std::initializer_list<const char*> triggers,
                    std::vector<std::string>& problems) {
    const kami::Animator* a = ref.Get();
    if (!a) return;
    const kami::AnimatorController* c = a->controller.get();
    if (!c) {
        problems.push_back(std::string(field) + " has no controller; it needs the states it is played by");
        return;
    }
    for (const char* s : states)
        if (c->FindState(s) < 0)
            problems.push_back(std::string(field) + "'s controller has no state \"" + s + "\"");
    for (const char* t : triggers)
        if (c->FindParameter(t) < 0)
            problems.push_back(std::string(field) + "'s controller has no trigger \"" + t + "\"");
}

} // namespace animator_names
