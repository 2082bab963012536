#include "platform/android/AndroidOs.h"

#include "platform/android/AndroidJni.h"
#include "platform/android/AndroidSdl.h"
#include "platform/content/Assets.h"
#include "platform/engine/Log.h"
#include "platform/services/MainThreadQueue.h"
#include "platform/settings/Settings.h"
#include "platform/store/Files.h"

namespace kami::android {
namespace {

// Requests waiting for the system's answer, by permission. Touched on the main thread only: the
// answer is posted there before it is looked up.
std::map<std::string, std::vector<PermissionCallbacks>>& Waiting() {
    static std::map<std::string, std::vector<PermissionCallbacks>> waiting;
    return waiting;
}

} // namespace

bool AndroidOs::Open(const std::string& url) {
    if (!AllowedLink(url)) {
        LogWarning("Refused to open a link that is not http, https or market");
        return false;
    }
    Jni jni;
    return jni.CallBool("openUrl", "(Ljava/lang/String;)Z", jni.String(url));
}

bool AndroidOs::OpenLink(std::string_view settingKey) {
    auto url = Settings::GetString(settingKey);
    if (url.empty()) {
        LogWarning("No address is set for " + std::string(settingKey));
        return false;
    }
    return Open(url);
}

bool AndroidOs::OpenStorePage(std::string_view packageId) {
    return Open(Settings::GetString("links.store", "market://details?id=") + FileNameSafe(packageId));
}

void AndroidOs::Vibrate() {
    Jni().CallVoid("vibrate", "(I)V", static_cast<jint>(Settings::GetInt("os.vibrationMs", 400)));
}

bool AndroidOs::IsPackageInstalled(std::string_view packageId) {
    Jni jni;
    return jni.CallBool("isPackageInstalled", "(Ljava/lang/String;)Z", jni.String(packageId));
}

int AndroidOs::AppVersionCode() {
    return Jni().CallInt("versionCode", "()I");
}

std::string AndroidOs::PackageId() {
    return Jni().CallString("packageId", "()Ljava/lang/String;");
}

void AndroidOs::RestartActivity() {
    Jni().CallVoid("restartActivity", "()V");
}

void AndroidOs::ScanMediaFile(const std::filesystem::path& path) {
    Jni jni;
    jni.CallVoid("scanMediaFile", "(Ljava/lang/String;)V", jni.String(path.string()));
}

std::filesystem::path AndroidOs::ExternalStorageDirectory() {
    return Jni().CallString("externalStorageDirectory", "()Ljava/lang/String;");
}

bool AndroidOs::HasPermission(std::string_view permission) {
    Jni jni;
    return jni.CallBool("hasPermission", "(Ljava/lang/String;)Z", jni.String(permission));
}

void AndroidOs::RequestPermission(std::string_view permission, PermissionCallbacks callbacks) {
    std::string name(permission);
    auto& waiting = Waiting()[name];
    waiting.push_back(std::move(callbacks));
    // One system dialog per permission, however many asked.
    if (waiting.size() > 1) return;
    Jni jni;
    jni.CallVoid("requestPermission", "(Ljava/lang/String;)V", jni.String(name));
}

void AndroidOs::PermissionAnswered(const std::string& permission, PermissionResult result) {
    MainThreadQueue::Post([permission, result] {
        auto it = Waiting().find(permission);
        if (it == Waiting().end()) return;
        auto callbacks = std::move(it->second);
        Waiting().erase(it);
        for (auto& c : callbacks) {
            const auto& callback = result == PermissionResult::Granted  ? c.granted
                                   : result == PermissionResult::Denied ? c.denied
                                                                        : c.deniedDontAskAgain;
            if (callback) callback(permission);
        }
    });
}

std::string AndroidOs::DeviceModel() {
    return Jni().CallString("deviceModel", "()Ljava/lang/String;");
}

void InstallPlatform(std::vector<std::pair<std::string, std::string>>& settings) {
    Os::Install(std::make_unique<AndroidOs>());
    // The activity unpacks the content from the package's assets into its files directory before
    // the game starts; saves and preferences live beside it, private to the app.
    std::filesystem::path internal =
        SDL_AndroidGetInternalStoragePath() ? SDL_AndroidGetInternalStoragePath() : "";
    if (!internal.empty()) {
        Assets::SetContentRoot(internal / "content");
        PersistentData::SetDirectory(internal / "data");
    }
    // The expansion files go where the system keeps them for this app (its obb directory); the
    // plain-HTTP fetch of the desktop fills it when a file is missing.
    auto obb = Jni().CallString("obbDirectory", "()Ljava/lang/String;");
    if (!obb.empty()) settings.emplace_back("expansion.directory", obb);
}

} // namespace kami::android

// The activity's answers, called from Java on its UI thread.
extern "C" JNIEXPORT void JNICALL Java_com_Quonvel_Orvanta_KamishibaiActivity_nativePermissionAnswered(
    JNIEnv* env, jclass, jstring permission, jint answer) {
    const char* chars = env->GetStringUTFChars(permission, nullptr);
    std::string name = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(permission, chars);
    auto result = answer == 0   ? kami::PermissionResult::Granted
                  : answer == 1 ? kami::PermissionResult::Denied
                                : kami::PermissionResult::DeniedDontAskAgain;
    kami::android::AndroidOs::PermissionAnswered(name, result);
}
