/*
 * Calls static Java methods of the SDL activity's class, found by name and JNI signature. The
 * constructor fetches the environment and the class; a call then looks up its method, runs it with
 * the variadic arguments and checks for a pending Java exception. A missing environment, an
 * unknown method or an exception gives the caller false, 0 or an empty string.
 */
#include "platform/android/AndroidJni.h"

#include "platform/android/AndroidSdl.h"
#include "platform/engine/Log.h"

#include <cstdarg>

namespace kami::android {

Jni::Jni() {
    env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    if (!env) return;
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (!activity) return;
    // The activity's own class: FindClass on a native thread would search the system class loader,
    // which does not know the game's classes.
    activityClass = env->GetObjectClass(activity);
    env->DeleteLocalRef(activity);
}

jmethodID Jni::Method(const char* name, const char* signature) {
    if (!Valid()) return nullptr;
    jmethodID id = env->GetStaticMethodID(activityClass, name, signature);
    // An unknown name or signature leaves a Java error pending. It has to be cleared here, because
    // few JNI calls are allowed while an exception is pending.
    if (!id) Failed(name);
    return id;
}

bool Jni::Failed(const char* method) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    LogWarning(std::string("the activity's ") + method + " failed with a Java exception");
    return true;
}

void Jni::CallVoid(const char* method, const char* signature, ...) {
    jmethodID id = Method(method, signature);
    if (!id) return;
    va_list args;
    va_start(args, signature);
    env->CallStaticVoidMethodV(activityClass, id, args);
    va_end(args);
    Failed(method);
}

bool Jni::CallBool(const char* method, const char* signature, ...) {
    jmethodID id = Method(method, signature);
    if (!id) return false;
    va_list args;
    va_start(args, signature);
    jboolean result = env->CallStaticBooleanMethodV(activityClass, id, args);
    va_end(args);
    return !Failed(method) && result == JNI_TRUE;
}

int Jni::CallInt(const char* method, const char* signature, ...) {
    jmethodID id = Method(method, signature);
    if (!id) return 0;
    va_list args;
    va_start(args, signature);
    jint result = env->CallStaticIntMethodV(activityClass, id, args);
    va_end(args);
    return Failed(method) ? 0 : static_cast<int>(result);
}

std::string Jni::CallString(const char* method, const char* signature, ...) {
    jmethodID id = Method(method, signature);
    if (!id) return {};
    va_list args;
    va_start(args, signature);
    auto result = static_cast<jstring>(env->CallStaticObjectMethodV(activityClass, id, args));
    va_end(args);
    // The exception check comes first: a result returned with an exception pending must not be
    // used. A plain Java null also ends as an empty string.
    if (Failed(method) || !result) return {};
    const char* chars = env->GetStringUTFChars(result, nullptr);
    std::string text = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(result, chars);
    env->DeleteLocalRef(result);
    return text;
}

jstring Jni::String(std::string_view text) {
    // NewStringUTF needs a terminated string, which a string_view does not promise, hence the
    // copy.
    return env->NewStringUTF(std::string(text).c_str());
}

} // namespace kami::android
