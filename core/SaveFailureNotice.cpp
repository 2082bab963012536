/*
 * Builds a three-line message about a failed save and shows it in a notice strip. Update polls
 * SaveLoadManager::lastFailure each frame, and the static shown flag limits the notice to the
 * first failure it sees.
 */
#include "core/SaveFailureNotice.h"

#include "core/SaveLoadManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Text.h"
#include "startup/LanguageSetting.h"

#include <algorithm>
#include <array>

namespace {

using Texts = std::array<const char*, 3>; // English, Chinese, Japanese

// Every table keeps the same language order, because Message reads all of them with one index.
constexpr Texts kTitle{"Progress could not be saved", "無法儲存進度", "進行状況を保存できませんでした"};
constexpr Texts kReadOnly{"The save folder is read-only.", "存檔資料夾是唯讀的。",
                          "セーブフォルダーが読み取り専用です。"};
constexpr Texts kDiskFull{"The device's storage is full.", "裝置的儲存空間已滿。",
                          "端末のストレージがいっぱいです。"};
constexpr Texts kOther{"The save file could not be written.", "無法寫入存檔。",
                       "セーブファイルを書き込めませんでした。"};
constexpr Texts kRetry{"The game tries again at every save.", "遊戲會在每次存檔時重試。",
                       "セーブのたびに再試行します。"};

} // namespace

std::string SaveFailureNotice::Message() {
    // A language number outside the tables is pulled to the nearest entry: 5 reads index 2,
    // Japanese.
    const std::size_t lang = static_cast<std::size_t>(std::clamp(LanguageSetting::languageInt, 0, 2));
    // The general reason stands unless one of the two specific ones matches.
    const Texts* why = &kOther;
    if (SaveLoadManager::lastFailure == SaveLoadManager::SaveFailure::ReadOnly) why = &kReadOnly;
    if (SaveLoadManager::lastFailure == SaveLoadManager::SaveFailure::DiskFull) why = &kDiskFull;
    return std::string(kTitle[lang]) + "\n" + (*why)[lang] + "\n" + kRetry[lang];
}

void SaveFailureNotice::Update() {
    if (strip.Tick(box.Get(), GetEngine().time.unscaledDeltaTime)) return;
    if (shown || SaveLoadManager::lastFailure == SaveLoadManager::SaveFailure::None) return;
    // The flag is set before showing, and later failures stay silent even when their reason
    // differs.
    shown = true;
    strip.Show(box.Get(), message.Get(), Message(), holdSeconds, "Save");
}

KAMI_REGISTER_TYPES {
    kami::Register<SaveFailureNotice>("SaveFailureNotice")
        .KAMI_FIELD(box)
        .KAMI_FIELD(message)
        .KAMI_FIELD(holdSeconds)
        .KAMI_STATIC(shown);
}
