#include "platform/displays/sdl_library.h"

#include <dlfcn.h>

namespace umo::platform {

namespace {

SdlFunctions functions;

// The result of the one attempt: nothing loaded yet, loaded, or the reason it failed.
struct Loading {
  bool tried = false;
  bool loaded = false;
  std::string why;
};

Loading Load() {
  Loading l;
  l.tried = true;
  // Never unloaded: SDL keeps threads and handlers of its own until the program ends.
  void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    l.why = std::string("SDL2 cannot be loaded: ") + (error != nullptr ? error : "no reason given");
    return l;
  }
#define UMO_SDL_LOOK_UP(name)                                                         \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, #name)); \
  if (functions.name == nullptr) {                                                    \
    l.why = "the SDL2 that was loaded has no " #name " (an SDL2 older than 2.0.12?)"; \
    return l;                                                                         \
  }
  UMO_SDL_FUNCTIONS(UMO_SDL_LOOK_UP)
#undef UMO_SDL_LOOK_UP
  l.loaded = true;
  return l;
}

}  // namespace

bool LoadSdl(std::string& why) {
  static const Loading loading = Load();
  if (!loading.loaded) why = loading.why;
  return loading.loaded;
}

const SdlFunctions& Sdl() {
  return functions;
}

}  // namespace umo::platform
