#pragma once

// SDL's Android calls. On a phone they come from SDL's own header; the desktop build of these
// sources (a compile check: nothing of it is linked) declares them as SDL defines them there.
#ifdef __ANDROID__
#include <SDL_system.h>
#else
extern "C" {
void* SDL_AndroidGetJNIEnv(void);
void* SDL_AndroidGetActivity(void);
const char* SDL_AndroidGetInternalStoragePath(void);
}
#endif
