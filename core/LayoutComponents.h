#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <memory>
#include <string>
#include <vector>

namespace kami {
class AudioSource;
class Image;
struct AudioClipAsset;
} // namespace kami

// Its rectangle covers four screens (a backdrop that never shows an edge).
class ResizeToScreen final : public kami::Component {
public:
    void Awake() override;
};

// Puts a rectangle (its own when unset) at a designer position when created.
class ResetRectToPosition final : public kami::Component {
public:
    kami::Ref<kami::Node> rect;
    kami::Vector2 toPos;
    void Awake() override;
};

// Shows a second flame a moment after this one is shown; hides it with this one.
class EnableFire final : public kami::Component {
public:
    kami::Ref<kami::Node> fireObj2;
    void OnEnable() override;
    void OnDisable() override;

private:
    kami::Routine ShowLater();
};

// Drifts down each fixed step; destroyed when interacted with.
class MoveDownwards final : public kami::Component {
public:
    kami::Ref<kami::Node> rT;
    kami::Vector2 movementDownwards;
    kami::Ref<kami::AudioSource> aS;
    std::shared_ptr<kami::AudioClipAsset> clip;
    float audioTime = 0;
    int musicNote = 0;
    void Awake() override;
    void FixedUpdate() override;
    void Interacted();
};

// Re-parents designer rectangles on request: Grab(i) puts tr[i] under toParent[i].
class GrabTR final : public kami::Component {
public:
    std::vector<kami::Ref<kami::Node>> tr;
    std::vector<kami::Ref<kami::Node>> toParent;
    std::vector<kami::Vector2> offset;
    std::vector<kami::Vector3> setRot;
    void Grab(int i);
};

// Gives its image the native size of its picture whenever it is shown.
class NativeSizeOnEnable final : public kami::Component {
public:
    kami::Ref<kami::Image> img;
    void OnEnable() override;
};

// Notes for content authors; no behaviour.
class EditorNotes final : public kami::Component {
public:
    std::string text;
};

// Test set-ups noted by content authors; no behaviour.
class TestScenarios final : public kami::Component {
public:
    std::string text;
};
