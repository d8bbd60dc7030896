// umo_empty_sdl: a program that links SDL2 as umo's programs do and ends at once. Its start
// is what loading SDL2 and the libraries it needs costs before a program's first line runs.

#include <SDL.h>

int main(int argc, char**) {
  if (argc > 1) {  // never taken: only there so that the program really needs SDL2
    SDL_version version;
    SDL_GetVersion(&version);
    return version.major;
  }
  return 0;
}
