#pragma once
// SDL2, loaded when a window is to be shown rather than when the program starts: a program that
// shows no window (headless, in the terminal) never maps SDL2 nor the many libraries it brings
// (about fifty, and most of a program's start-up time). window.cpp calls every SDL function
// through this table, by the same name (Sdl().SDL_CreateWindow(...)); each one it uses is
// listed once below.

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace umo::platform {

#define UMO_SDL_FUNCTIONS(X)    \
  X(SDL_CreateRenderer)         \
  X(SDL_CreateTexture)          \
  X(SDL_CreateWindow)           \
  X(SDL_DestroyRenderer)        \
  X(SDL_DestroyTexture)         \
  X(SDL_DestroyWindow)          \
  X(SDL_GetDisplayBounds)       \
  X(SDL_GetDisplayUsableBounds) \
  X(SDL_GetError)               \
  X(SDL_GetRendererOutputSize)  \
  X(SDL_GetWindowDisplayIndex)  \
  X(SDL_GetWindowFlags)         \
  X(SDL_GetWindowPosition)      \
  X(SDL_GetWindowSize)          \
  X(SDL_GetWindowWMInfo)        \
  X(SDL_Init)                   \
  X(SDL_PollEvent)              \
  X(SDL_Quit)                   \
  X(SDL_RenderClear)            \
  X(SDL_RenderCopy)             \
  X(SDL_RenderPresent)          \
  X(SDL_SetHint)                \
  X(SDL_SetRenderDrawColor)     \
  X(SDL_SetTextureScaleMode)    \
  X(SDL_SetWindowBordered)      \
  X(SDL_SetWindowFullscreen)    \
  X(SDL_SetWindowMinimumSize)   \
  X(SDL_SetWindowPosition)      \
  X(SDL_SetWindowSize)          \
  X(SDL_ShowWindow)             \
  X(SDL_StartTextInput)         \
  X(SDL_UpdateTexture)          \
  X(SDL_WaitEventTimeout)

struct SdlFunctions {
#define UMO_SDL_POINTER(name) decltype(&::name) name = nullptr;
  UMO_SDL_FUNCTIONS(UMO_SDL_POINTER)
#undef UMO_SDL_POINTER
};

// Loads SDL2 (libSDL2-2.0.so.0, as the program would have been linked with) and every function
// above, once; false, with the reason in `why`, when it or one of them is not there.
bool LoadSdl(std::string& why);

// The functions, after LoadSdl has returned true.
const SdlFunctions& Sdl();

}  // namespace umo::platform
