// SDL's side: 8-bit indexed surfaces of 320 by 200 (SDL_PIXELFORMAT_INDEX8, a grey palette so
// that colour n is index n), drawn through the software renderer made on the surface, and
// SDL2_gfx's primitives on the same renderer. No window and no SDL_Init: nothing is shown.

#include <SDL.h>
#include <SDL2_gfxPrimitives.h>

#include <cstdint>
#include <memory>

#include "benchmarks/side_by_side/inputs.h"
#include "benchmarks/side_by_side/jobs.h"

namespace umo::bench {

namespace {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;
struct RendererFree {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
using Renderer = std::unique_ptr<SDL_Renderer, RendererFree>;

Surface Indexed(int width = screenWidth, Uint32 format = SDL_PIXELFORMAT_INDEX8) {
  const int depth = format == SDL_PIXELFORMAT_INDEX1MSB ? 1 : 8;
  Surface surface(SDL_CreateRGBSurfaceWithFormat(0, width, screenHeight, depth, format));
  if (!surface) return surface;
  SDL_Color grey[256];
  const int colours = format == SDL_PIXELFORMAT_INDEX1MSB ? 2 : 256;
  for (int i = 0; i < colours; ++i) {
    const auto v = static_cast<Uint8>(i);
    grey[i] = SDL_Color{v, v, v, 255};
  }
  SDL_SetPaletteColors(surface->format->palette, grey, 0, colours);
  SDL_FillRect(surface.get(), nullptr, 0);
  return surface;
}

Picture PictureOf(const SDL_Surface* s) {
  Picture picture;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    picture.insert(picture.end(), row, row + s->w);
  }
  return picture;
}

// The line method is read when a renderer is made: "1" has SDL step the line into points and
// draw those (the default), "2" hands the whole line to the surface's own line drawing.
struct Canvas {
  Surface surface = Indexed();
  Renderer renderer;
  explicit Canvas(const char* lineMethod = "1") {
    SDL_SetHint(SDL_HINT_RENDER_LINE_METHOD, lineMethod);
    renderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
    SDL_SetRenderDrawColor(renderer.get(), 1, 1, 1, 255);
  }
};

void DrawLines(Canvas& c) {
  for (const Line& l : RandomLines()) SDL_RenderDrawLine(c.renderer.get(), l.x1, l.y1, l.x2, l.y2);
  SDL_RenderFlush(c.renderer.get());
}

// SDL2_gfx colours are 0xAABBGGRR; opaque, so nothing is blended.
constexpr Uint32 gfxColour = 0xFF010101;

void GfxLines(Canvas& c) {
  for (const Line& l : RandomLines()) {
    lineColor(c.renderer.get(), static_cast<Sint16>(l.x1), static_cast<Sint16>(l.y1),
              static_cast<Sint16>(l.x2), static_cast<Sint16>(l.y2), gfxColour);
  }
  SDL_RenderFlush(c.renderer.get());
}

void GfxCircles(Canvas& c) {
  for (int r = 1; r <= largestRadius; ++r) {
    circleColor(c.renderer.get(), circleX, circleY, static_cast<Sint16>(r), gfxColour);
  }
  SDL_RenderFlush(c.renderer.get());
}

template <typename Draw>
void AddDrawing(const std::string& job, const std::string& who, const std::string& does,
                const char* lineMethod, Draw draw) {
  Canvas once(lineMethod);
  draw(once);
  AddPicture(job, who, PictureOf(once.surface.get()));
  Add(job, who, Role::peer, does, [lineMethod, draw](benchmark::State& state) {
    Canvas c(lineMethod);
    for (auto _ : state) {
      draw(c);
      benchmark::DoNotOptimize(c.surface->pixels);
      benchmark::ClobberMemory();
    }
  });
}

void Scramble(SDL_Surface* s, int values) {
  std::uint8_t v = 0x1B;
  for (int y = 0; y < s->h; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->pitch; ++x) {
      v = static_cast<std::uint8_t>(v * 33 + 7);
      row[x] = static_cast<std::uint8_t>(values ? v % values : v);
    }
  }
}

// The screen and a block surface with the same palette, so that a blit between them copies
// bytes without mapping colours.
void AddCopy(const std::string& job, int left) {
  Add(job, "sdl", Role::peer,
      left == 0 ? "SDL_BlitSurface of the whole surface out and back"
                : "SDL_BlitSurface of columns 1 to 319 out and back",
      [left](benchmark::State& state) {
        Surface screen = Indexed();
        Scramble(screen.get(), 4);
        Surface block = Indexed(screenWidth - left);
        SDL_SetSurfacePalette(block.get(), screen->format->palette);
        SDL_Rect from{left, 0, screenWidth - left, screenHeight};
        for (auto _ : state) {
          SDL_Rect out{0, 0, 0, 0};
          SDL_BlitSurface(screen.get(), &from, block.get(), &out);
          SDL_Rect back{left, 0, 0, 0};
          SDL_BlitSurface(block.get(), nullptr, screen.get(), &back);
          benchmark::DoNotOptimize(screen->pixels);
          benchmark::ClobberMemory();
        }
      });
}

// An indexed surface whose first four palette entries are the title's colours, blitted to a
// 32-bit surface of the same size: SDL's conversion of palette pixels to RGB.
void AddFrame(const std::string& job, const std::string& who, int width, Uint32 format,
              const std::string& does) {
  Add(job, who, Role::peer, does, [width, format](benchmark::State& state) {
    Surface screen = Indexed(width, format);
    const SDL_Color shown[4] = {
        {0, 0, 0xAA, 255}, {0, 0xAA, 0xAA, 255}, {0xAA, 0, 0xAA, 255}, {0xAA, 0xAA, 0xAA, 255}};
    SDL_SetPaletteColors(screen->format->palette, shown, 0,
                         format == SDL_PIXELFORMAT_INDEX1MSB ? 2 : 4);
    Scramble(screen.get(), format == SDL_PIXELFORMAT_INDEX1MSB ? 0 : 4);
    Surface frame(
        SDL_CreateRGBSurfaceWithFormat(0, width, screenHeight, 32, SDL_PIXELFORMAT_XRGB8888));
    for (auto _ : state) {
      SDL_BlitSurface(screen.get(), nullptr, frame.get(), nullptr);
      benchmark::DoNotOptimize(frame->pixels);
      benchmark::ClobberMemory();
    }
  });
}

}  // namespace

void RegisterSdlJobs() {
  AddDrawing("lines", "sdl", "SDL_RenderDrawLine on the software renderer, lines as points", "1",
             DrawLines);
  AddDrawing("lines", "sdl-line", "SDL_RenderDrawLine on the software renderer, line method 2", "2",
             DrawLines);
  AddDrawing("lines", "sdl2_gfx", "SDL2_gfx lineColor, opaque", "1", GfxLines);
  AddDrawing("circles", "sdl2_gfx", "SDL2_gfx circleColor, opaque", "1", GfxCircles);

  Add("fill-direct", "sdl", Role::peer, "SDL_FillRect of the whole surface, 1 and 2 in turn",
      [](benchmark::State& state) {
        Surface screen = Indexed();
        Uint32 value = 1;
        for (auto _ : state) {
          SDL_FillRect(screen.get(), nullptr, value);
          value = 3 - value;
          benchmark::DoNotOptimize(screen->pixels);
          benchmark::ClobberMemory();
        }
      });

  AddCopy("copy-aligned", 0);
  AddCopy("copy-shifted", 1);
  AddFrame("frame-4", "sdl", screenWidth, SDL_PIXELFORMAT_INDEX8,
           "SDL_BlitSurface of an 8-bit indexed surface to XRGB8888");
  AddFrame("frame-6", "sdl", 2 * screenWidth, SDL_PIXELFORMAT_INDEX1MSB,
           "SDL_BlitSurface of a 1-bit indexed surface (INDEX1MSB) to XRGB8888");
  AddFrame("frame-6", "sdl-index8", 2 * screenWidth, SDL_PIXELFORMAT_INDEX8,
           "SDL_BlitSurface of an 8-bit indexed surface to XRGB8888");
}

}  // namespace umo::bench
