/*
 * Watches the cloud save's failure count and shows a timed message when it changes. Start takes
 * over the current count, and Update then either shows a new notice or lets the present one run
 * down. Message picks the text from the last failure and the language.
 */
#include "services/CloudSaveNotice.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/TypeRegistry.h"
#include "platform/ui/Text.h"
#include "services/GPG_CloudSaveSystem.h"
#include "startup/LanguageSetting.h"

#include <algorithm>
#include <array>

namespace {

using Texts = std::array<const char*, 3>; // English, Chinese, Japanese
using Failure = GPG_CloudSaveSystem::Failure;

constexpr Texts kSignIn{"Could not sign in to the cloud save.", "無法登入雲端記錄。",
                        "クラウドセーブにサインインできませんでした。"};
constexpr Texts kRead{"The cloud save could not be read.", "無法讀取雲端記錄。",
                      "クラウドセーブを読み込めませんでした。"};
constexpr Texts kWrite{"The cloud save could not be written.", "無法寫入雲端記錄。",
                       "クラウドセーブを書き込めませんでした。"};
constexpr Texts kNothingChanged{"Nothing was changed.", "沒有任何改變。", "何も変更されていません。"};
constexpr Texts kBothKept{"The saves on this device and in the cloud are unchanged.",
                          "本機和雲端的記錄都沒有改變。", "この端末とクラウドの記録は変わっていません。"};

} // namespace

std::string CloudSaveNotice::Message() {
    // Kept within the three texts of each array: -1 gives English, 7 gives Japanese.
    const auto lang = static_cast<std::size_t>(std::clamp(LanguageSetting::languageInt, 0, 2));
    switch (GPG_CloudSaveSystem::lastFailure) {
    case Failure::SignIn:
        return std::string(kSignIn[lang]) + "\n" + kNothingChanged[lang];
    case Failure::Read:
        return std::string(kRead[lang]) + "\n" + kNothingChanged[lang];
    case Failure::Write:
        return std::string(kWrite[lang]) + "\n" + kBothKept[lang];
    case Failure::None:
        break;
    }
    return {};
}

void CloudSaveNotice::Start() {
    // Failures from before this screen were told where they happened.
    seen = GPG_CloudSaveSystem::failures;
}

void CloudSaveNotice::Update() {
    // The count is compared, not the kind of failure, so the same failure twice in a row is shown
    // twice. Two within one frame give one notice, for the later one.
    if (seen != GPG_CloudSaveSystem::failures) {
        seen = GPG_CloudSaveSystem::failures;
        strip.Show(box.Get(), message.Get(), Message(), holdSeconds, "Cloud save");
        // The new notice is first ticked in the next frame, so this frame's time is not taken off
        // `holdSeconds`.
        return;
    }
    // Unscaled time lets the strip run out even while the game's time is slowed or stopped.
    strip.Tick(box.Get(), GetEngine().time.unscaledDeltaTime);
}

KAMI_REGISTER_TYPES {
    kami::Register<CloudSaveNotice>("CloudSaveNotice")
        .KAMI_FIELD(box)
        .KAMI_FIELD(message)
        .KAMI_FIELD(holdSeconds);
}
