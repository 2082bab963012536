#pragma once

#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"

#include <memory>

namespace kami {

// A node template from content/prefabs/: a detached tree whose references inside it are
// resolved, copied with Engine::Instantiate (or placed in a screen by content).
struct Prefab final : Asset {
    static constexpr const char* AssetKind = "prefab";
    std::unique_ptr<Node> root;
};

} // namespace kami
