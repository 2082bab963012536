#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace kami::android {

// Calls into the game's activity (KamishibaiActivity's static methods) from the game's thread,
// which SDL has attached to the virtual machine. A Java exception is cleared and logged, and the
// call answers the type's empty value.
class Jni {
public:
    // The environment and the activity's class of the calling thread; invalid when SDL has none.
    Jni();
    [[nodiscard]] bool Valid() const { return env != nullptr && activityClass != nullptr; }

    void CallVoid(const char* method, const char* signature, ...);
    [[nodiscard]] bool CallBool(const char* method, const char* signature, ...);
    [[nodiscard]] int CallInt(const char* method, const char* signature, ...);
    [[nodiscard]] std::string CallString(const char* method, const char* signature, ...);

    // A local Java string; freed when the frame of the native call ends.
    [[nodiscard]] jstring String(std::string_view text);
    [[nodiscard]] JNIEnv* Env() const { return env; }

private:
    jmethodID Method(const char* name, const char* signature);
    bool Failed(const char* method);

    JNIEnv* env = nullptr;
    jclass activityClass = nullptr;
};

} // namespace kami::android
