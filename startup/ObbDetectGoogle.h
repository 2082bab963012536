#pragma once

#include "platform/engine/Component.h"

#include <memory>
#include <string>

namespace kami {
class AudioSource;
class Button;
class HttpRequest;
class Image;
struct Sprite;
class Text;
} // namespace kami

// The start screen's expansion-file check: obtains the storage permission, looks for the main
// expansion file, deletes the files of other versions and, when the file is missing, offers its
// download and starts the start screen again as a first run. While it reports a missing file or a
// running download the start screen does not load the game screen.
class ObbDetectGoogle final : public kami::Component {
public:
    kami::Ref<kami::Button> downloadBtn;
    kami::Ref<kami::Image> percentageBar;
    kami::Ref<kami::Text> percentageText;
    kami::Ref<kami::Text> descriptionText;
    kami::Ref<kami::Node> downloadingGO, downloadYuGO;
    static inline bool downloading = false;
    static inline bool needsExpand = false;
    static inline bool restart = false;
    kami::Ref<kami::Text> obbNoInternetText, obbDownloadFilesText, obbDownloadingText;
    // Shown instead of the no-internet caption when what arrived is not the expected file.
    kami::Ref<kami::Text> obbDamagedText;
    kami::Ref<kami::Node> grantPermissionGO;
    kami::Ref<kami::Text> permissionText, permissionText2;
    kami::Ref<kami::Image> yuImage;
    std::shared_ptr<kami::Sprite> yuSprite;
    kami::Ref<kami::AudioSource> aS;
    static inline bool deletingFiles = false;
    static constexpr const char* STORAGE_PERMISSION = "android.permission.READ_EXTERNAL_STORAGE";
    // The screen's own words, one per language (English, Chinese, Japanese).
    std::string completeWord = "Download Complete!";
    std::string defaultWord = "Extra files are needed. Please connect to the internet and tap Download.";
    std::string internetWord = "Extra files are needed. Tap Download to begin update.";
    std::string completeWordC, defaultWordC, internetWordC;
    std::string completeWordJP, defaultWordJP, internetWordJP;

    // ---- runtime
    bool internetConnection = false;
    bool restartPending = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

    void OnGrantButtonPress();
    void StartDownload();
    void HitObject(kami::Node* tr);

    void CheckOBB();
    // Deletes every expansion file of this package other than the current main file: only names
    // "main.<digits>.<package>.obb" and "patch.<digits>.<package>.obb" are touched.
    void DeleteOldOBB();
    // Back to a start screen that behaves as a first run.
    void Reset();
    // "42%"; 0 % when nothing is announced.
    [[nodiscard]] static std::string PercentText(float ratio);

private:
    kami::Routine CheckInternetDownload();
    kami::Routine Shake(kami::Node* tr);
    kami::Routine RestartSoon();
    void BeginFetch();
    void OnFetchEnded(bool ok);
    // The download button back, with the no-internet caption or, for a file that is not the
    // expected one, the damaged caption.
    void ShowNoInternet(bool damaged = false);
    [[nodiscard]] const std::string& Word(int which) const;

    std::shared_ptr<kami::HttpRequest> probe;
};
