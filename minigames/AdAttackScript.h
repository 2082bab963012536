#pragma once

// The demon fight. The notification box asks for a replay through `reset`; the fight itself is
// still to be built.
class AdAttackScript final {
public:
    static inline bool reset = false;
};
