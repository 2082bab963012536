#pragma once

#include "platform/anim/AnimationClip.h"
#include "platform/anim/AnimatorController.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kami {

// Reads animator controllers and animation clips from YAML. A controller names its clips either
// inline (`clips:` by name) or as clip files (a path ending in ".yaml", relative to the content
// root, loaded as "animclip" assets). Any error makes the whole file unusable; `error` then holds
// every problem, one per line, with its source and line.
//
//   parameters:                          # trigger | bool | int | float, default optional
//     - {name: ShowInventory, type: trigger}
//     - {name: dir, type: int, default: -1}
//   defaultState: Hidden                 # else the first state
//   states:
//     - name: Hidden
//       clip: Hidden                     # inline name, or clips/hidden.yaml; none: 1 s, still
//       speed: 1                         # optional: loop (default: the clip's), speedParameter
//       transitions:
//         - to: Shown
//           conditions: [ShowInventory, {param: dir, equals: -1}]  # also notEquals, greater, less
//           exitTime: 0.9                # optional; duration (default 0), fixedDuration (seconds
//           duration: 0.25               # instead of source lengths), offset (target start)
//   anyState:                            # transitions from every state, checked first;
//     - {to: Shown, conditions: [Force], canTransitionToSelf: false}
//   clips:
//     Hidden:
//       length: 0.5                      # default: the last key or event; keys at 0 only: 1/60 s
//       loop: false
//       tracks:
//         - path: Bag                    # relative to the animator's node; omitted: the node
//           property: anchoredPosition.y # sizeDelta, localScale, localEulerAngles[.x|.y|.z],
//                                        # active, Type.enabled, Type.field[.x|.y|.z|.r|.g|.b|.a]
//           interpolation: smooth        # constant | linear (default) | smooth (ease in-out)
//           keys: [[0, -300], {time: 0.5, value: 150, interpolation: constant}]
//       events:                          # method on the components of the animator's node
//         - {time: 0.5, method: ContinueDialogue, argument: 1, type: HideDialogueAnim}
class AnimationLoader final {
public:
    [[nodiscard]] static std::shared_ptr<AnimatorController>
    ParseController(std::string_view yaml, const std::string& source, std::string& error);
    [[nodiscard]] static std::shared_ptr<AnimationClip>
    ParseClip(std::string_view yaml, const std::string& source, std::string& error);
    [[nodiscard]] static std::shared_ptr<AnimatorController>
    LoadControllerFile(const std::filesystem::path& file, std::string& error);
    [[nodiscard]] static std::shared_ptr<AnimationClip> LoadClipFile(const std::filesystem::path& file,
                                                                     std::string& error);
    // Registers the "controller" and "animclip" asset kinds (also done at start-up); safe to repeat.
    static void RegisterAssetKinds();
};

} // namespace kami
