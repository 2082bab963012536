#pragma once

#include "platform/engine/Component.h"

#include <memory>

namespace kami {
class Button;
class HttpRequest;
class Image;
class Text;
} // namespace kami

// A download screen of its own for the expansion file, on the game's own downloader.
class ObbDetect final : public kami::Component {
public:
    kami::Ref<kami::Button> downloadBtn;
    kami::Ref<kami::Image> percentageBar;
    kami::Ref<kami::Text> percentageText, descriptionText, downloadingText, noInternetText;
    kami::Ref<kami::Node> downloadingGO;
    static inline bool downloading = false;
    static inline bool needsExpand = false;
    static inline bool restart = false;
    bool internetConnection = false;
    // A failed connectivity test is tried again after this many seconds.
    float retrySeconds = 5;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    void StartDownload();

private:
    kami::Routine TestConnection();
    kami::Routine CheckInternetDownload();
    void BeginDownload();
};
