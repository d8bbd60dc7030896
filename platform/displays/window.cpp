// The screen in a window: the adapter's picture goes into a texture of the screen's own size
// (320 or 640 by 200) that is drawn, nearest pixel, into the largest 4:3 rectangle of the
// window, so the pixels stay sharp and as tall as the monitor showed them at any window size.
// Frames are shown from the program's one thread: at every wait, and at the end of an
// operation when the last frame is a frame interval old. This file and sdl_library.*, which
// loads SDL2 when a window is to be shown, are the only ones that know SDL.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/displays/frame.h"
#include "platform/displays/paced.h"
#include "platform/displays/sdl_library.h"
#include "platform/files/picture_size.h"
#include "platform/files/png.h"
#include "platform/host/quoted.h"
#include "platform/host/settings.h"

namespace umo::platform {

namespace {

// While the program waits, the picture is drawn afresh this often even when nothing changed:
// a window system can lose what a window showed (an expose or a resize that raced the last
// frame), and no event may come to say so.
constexpr std::chrono::milliseconds staleFrameInterval{250};

constexpr int defaultWidth = 960;
constexpr int defaultHeight = 720;
// How long a key read sleeps between looks at a SIGINT; events wake it at once.
constexpr std::chrono::milliseconds keyReadPoll{10};

bool IsModifierOnly(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_CAPSLOCK:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK:
    case SDL_SCANCODE_MODE:
      return true;
    default:
      return false;
  }
}

// The character a key that types text gives when no text event arrives for it.
std::uint8_t TypedCharacter(SDL_Keycode sym, Uint16 mod) {
  const bool shifted = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
  if (sym >= 'a' && sym <= 'z' && shifted) return static_cast<std::uint8_t>(sym - 'a' + 'A');
  if (sym >= 0x20 && sym < 0x7F) return static_cast<std::uint8_t>(sym);
  switch (sym) {
    case SDLK_KP_0:
      return '0';
    case SDLK_KP_1:
      return '1';
    case SDLK_KP_2:
      return '2';
    case SDLK_KP_3:
      return '3';
    case SDLK_KP_4:
      return '4';
    case SDLK_KP_5:
      return '5';
    case SDLK_KP_6:
      return '6';
    case SDLK_KP_7:
      return '7';
    case SDLK_KP_8:
      return '8';
    case SDLK_KP_9:
      return '9';
    case SDLK_KP_PERIOD:
      return '.';
    case SDLK_KP_DIVIDE:
      return '/';
    case SDLK_KP_MULTIPLY:
      return '*';
    case SDLK_KP_MINUS:
      return '-';
    case SDLK_KP_PLUS:
      return '+';
    default:
      return 0;
  }
}

// Whether a key gives text (and so its character comes with the text event that follows).
bool TypesText(SDL_Keycode sym, Uint16 mod) {
  if ((mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return false;
  if (sym >= 0x20 && sym < 0x7F) return true;
  switch (sym) {
    case SDLK_KP_DIVIDE:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_MINUS:
    case SDLK_KP_PLUS:
      return true;
    case SDLK_KP_0:
    case SDLK_KP_1:
    case SDLK_KP_2:
    case SDLK_KP_3:
    case SDLK_KP_4:
    case SDLK_KP_5:
    case SDLK_KP_6:
    case SDLK_KP_7:
    case SDLK_KP_8:
    case SDLK_KP_9:
    case SDLK_KP_PERIOD:
      return (mod & KMOD_NUM) != 0;
    default:
      // Letters of other layouts come as keycodes of their own character.
      return sym >= 0x80 && (sym & SDLK_SCANCODE_MASK) == 0;
  }
}

// The character of a key that gives no text: control characters, and 0 for a key that has
// none and no scan code of its own here (read as 0 and then 0).
std::uint8_t ControlCharacter(SDL_Keycode sym, Uint16 mod) {
  if ((mod & KMOD_ALT) != 0) return 0;
  if ((mod & KMOD_CTRL) != 0) {
    if (sym >= 'a' && sym <= 'z') return static_cast<std::uint8_t>(sym - 'a' + 1);
    if (sym == '[') return 0x1B;
    if (sym == '\\') return 0x1C;
    if (sym == ']') return 0x1D;
  }
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return '\r';
    case SDLK_ESCAPE:
      return 0x1B;
    case SDLK_BACKSPACE:
      return 0x08;
    case SDLK_TAB:
      return '\t';
    default:
      return 0;
  }
}

// The keys without a character by their place on the keyboard: the grey keys, and the
// keypad's keys, which are those keys while Num Lock is off.
struct PlacedKey {
  SDL_Scancode code;
  std::uint8_t scan;
  bool keypad;
};
constexpr PlacedKey placedKeys[] = {
    {SDL_SCANCODE_UP, scan::up, false},         {SDL_SCANCODE_DOWN, scan::down, false},
    {SDL_SCANCODE_LEFT, scan::left, false},     {SDL_SCANCODE_RIGHT, scan::right, false},
    {SDL_SCANCODE_HOME, scan::home, false},     {SDL_SCANCODE_END, scan::end, false},
    {SDL_SCANCODE_PAGEUP, scan::pageUp, false}, {SDL_SCANCODE_PAGEDOWN, scan::pageDown, false},
    {SDL_SCANCODE_INSERT, scan::insert, false}, {SDL_SCANCODE_DELETE, scan::del, false},
    {SDL_SCANCODE_KP_8, scan::up, true},        {SDL_SCANCODE_KP_2, scan::down, true},
    {SDL_SCANCODE_KP_4, scan::left, true},      {SDL_SCANCODE_KP_6, scan::right, true},
    {SDL_SCANCODE_KP_7, scan::home, true},      {SDL_SCANCODE_KP_1, scan::end, true},
    {SDL_SCANCODE_KP_9, scan::pageUp, true},    {SDL_SCANCODE_KP_3, scan::pageDown, true},
    {SDL_SCANCODE_KP_0, scan::insert, true},    {SDL_SCANCODE_KP_PERIOD, scan::del, true},
};

// A key without a character, as the PC reads it: 0 and then its scan code. The grey keys and
// the keypad's keys with Num Lock off give the arrows, Home, End, Page Up, Page Down, Insert and
// Delete; F1 to F10 (F11 and F12 belong to the window); Shift with Tab; Alt with a letter or a
// digit. Shift, Ctrl and Alt give the codes the PC gives with them.
std::optional<Key> KeyWithoutCharacter(SDL_Scancode code, SDL_Keycode sym, Uint16 mod) {
  const Modifiers modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0};
  std::uint8_t scanCode = 0;
  for (const PlacedKey& key : placedKeys) {
    if (key.code == code && (!key.keypad || (mod & KMOD_NUM) == 0)) scanCode = key.scan;
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
    scanCode = static_cast<std::uint8_t>(scan::f1 + (code - SDL_SCANCODE_F1));
  }
  if (code == SDL_SCANCODE_TAB && modifiers.shift && !modifiers.ctrl && !modifiers.alt) {
    scanCode = scan::shiftTab;
  }
  if (scanCode != 0) return ExtendedKey(ModifiedScan(scanCode, modifiers));
  if (modifiers.alt && !modifiers.ctrl && sym >= 0x20 && sym < 0x7F) {
    return AltKey(static_cast<std::uint8_t>(sym));
  }
  return std::nullopt;
}

// The X server's own view of a window, for what SDL only assumes: SDL takes a full-screen
// request as carried out at once, while on X only a window manager carries it out, and one may
// refuse. The calls come from the X library that SDL has loaded already; without it (another
// video driver) nothing here answers.
class XWindow {
 public:
  explicit XWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Sdl().SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
      return;
    library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library_ == nullptr) return;
    getAttributes_ = reinterpret_cast<GetAttributes>(dlsym(library_, "XGetWindowAttributes"));
    internAtom_ = reinterpret_cast<InternAtom>(dlsym(library_, "XInternAtom"));
    getProperty_ = reinterpret_cast<GetProperty>(dlsym(library_, "XGetWindowProperty"));
    free_ = reinterpret_cast<Free>(dlsym(library_, "XFree"));
    bell_ = reinterpret_cast<Bell>(dlsym(library_, "XBell"));
    flush_ = reinterpret_cast<Flush>(dlsym(library_, "XFlush"));
    if (!getAttributes_ || !internAtom_ || !getProperty_ || !free_ || !bell_ || !flush_) return;
    display_ = info.info.x11.display;
    window_ = info.info.x11.window;
#else
    (void)window;
#endif
  }
  ~XWindow() {
    if (library_ != nullptr) dlclose(library_);
  }
  XWindow(const XWindow&) = delete;
  XWindow& operator=(const XWindow&) = delete;

#if defined(SDL_VIDEO_DRIVER_X11)
  // The window's size as the X server has it.
  bool RealSize(int& width, int& height) const {
    XWindowAttributes attributes{};
    if (display_ == nullptr || getAttributes_(display_, window_, &attributes) == 0) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
  }
  // Whether a window manager runs (it marks the root window as its own); false when unknown.
  bool WindowManagerRuns() const {
    if (display_ == nullptr) return true;
    const Atom check = internAtom_(display_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = getProperty_(display_, DefaultRootWindow(display_), check, 0, 1, False,
                                    AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr) free_(data);
    return status == Success && count > 0;
  }

  // The display's bell, as the console's bell character sounds it.
  void Ring() const {
    if (display_ == nullptr) return;
    bell_(display_, 0);
    flush_(display_);
  }

 private:
  using GetAttributes = Status (*)(::Display*, Window, XWindowAttributes*);
  using InternAtom = Atom (*)(::Display*, const char*, Bool);
  using GetProperty = int (*)(::Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  using Bell = int (*)(::Display*, int);
  using Flush = int (*)(::Display*);
  GetAttributes getAttributes_ = nullptr;
  Bell bell_ = nullptr;
  Flush flush_ = nullptr;
  InternAtom internAtom_ = nullptr;
  GetProperty getProperty_ = nullptr;
  Free free_ = nullptr;
  ::Display* display_ = nullptr;
  Window window_ = 0;
#else
  bool RealSize(int&, int&) const {
    return false;
  }
  bool WindowManagerRuns() const {
    return true;
  }
  void Ring() const {}

 private:
#endif
  void* library_ = nullptr;
};

class WindowDisplay final : public PacedDisplay {
 public:
  WindowDisplay() : PacedDisplay(windowFrameInterval, keyReadPoll) {}
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;
  ~WindowDisplay() override { Shut(); }

  bool Open(std::string& why);

  std::string_view Name() const override { return "window"; }
  void Bell() override {
    if (x_) x_->Ring();
  }

 private:
  bool IsOpen() const override { return window_ != nullptr; }
  void TakeInput(const Adapter& adapter) override { PumpEvents(adapter); }
  void AwaitInput(const Adapter& adapter, Clock::duration timeout) override;
  void Show(const Adapter& adapter) override;
  void Shut() override;

  void PumpEvents(const Adapter& adapter);
  void Handle(const SDL_Event& event, const Adapter& adapter);
  void KeyDown(const SDL_KeyboardEvent& key, const Adapter& adapter);
  void ToggleFullScreen();
  void FullScreenByHand();
  void CheckFullScreen();
  void SaveScreenshot(const Adapter& adapter);

  bool initialized_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  ShownFrame shown_;
  // The picture of the last frame, kept so that each frame is drawn into the same pixels.
  RgbImage frame_;
  bool redraw_ = true;
  std::unique_ptr<XWindow> x_;
  // Full screen made by hand (borderless, as large as the display), and the window's place and
  // size to go back to.
  bool fullByHand_ = false;
  SDL_Rect windowed_{};
  // When to look whether a full-screen request was carried out.
  std::optional<Clock::time_point> checkFullScreen_;
  // Where F12 saves, fixed when the window opens.
  std::filesystem::path screenshotFolder_;
  // A key that types text waits for its text event; this is its character if none comes.
  std::optional<std::uint8_t> typing_;
};

bool WindowDisplay::Open(std::string& why) {
  // The program's signals are its own: SIGINT and SIGTERM must not turn into window events.
  Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  Sdl().SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Sdl().SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Only a display server shows a window: without one SDL would settle for a driver that
  // draws nowhere. SDL_VIDEODRIVER, where set, is the person's own choice and stands.
  const Settings& settings = ProgramSettings();
  std::error_code noFolder;
  std::filesystem::path start = std::filesystem::current_path(noFolder);
  if (noFolder) start = ".";
  screenshotFolder_ = ScreenshotFolder(settings.screenshots, start);
  if (!settings.videoDriver) {
    std::string drivers;
    if (settings.x11) drivers = "x11";
    if (settings.wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
    if (drivers.empty()) {
      why = "DISPLAY and WAYLAND_DISPLAY are not set";
      return false;
    }
    Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (Sdl().SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = std::string("no display server reachable: ") + Sdl().SDL_GetError();
    Sdl().SDL_Quit();
    return false;
  }
  initialized_ = true;
  int width = defaultWidth;
  int height = defaultHeight;
  SDL_Rect usable;
  if (Sdl().SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 &&
      usable.h < defaultHeight + 40) {
    // A small screen: the largest 4:3 size that fits under its panels, in steps of 40 by 30.
    height = std::max(240, (usable.h - 40) / 30 * 30);
    width = height * 4 / 3;
  }
  // The window stays hidden until its renderer is made: on X11 a renderer (the software one
  // too, whose frame goes through a texture) makes the window again with other settings, and a
  // window shown at once would flash up and vanish, taking with it whatever the desktop (or a
  // person closing it) did to it in that moment.
  window_ =
      Sdl().SDL_CreateWindow("umo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    why = Sdl().SDL_GetError();
    Shut();
    return false;
  }
  Sdl().SDL_SetWindowMinimumSize(window_, 320, 240);
  renderer_ = Sdl().SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) renderer_ = Sdl().SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    why = Sdl().SDL_GetError();
    Shut();
    return false;
  }
  x_ = std::make_unique<XWindow>(window_);
  Sdl().SDL_ShowWindow(window_);
  Sdl().SDL_StartTextInput();
  // The window is black until the program's first picture, never left undrawn.
  Sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  Sdl().SDL_RenderClear(renderer_);
  Sdl().SDL_RenderPresent(renderer_);
  return true;
}

void WindowDisplay::Shut() {
  x_.reset();
  if (texture_) Sdl().SDL_DestroyTexture(texture_);
  if (renderer_) Sdl().SDL_DestroyRenderer(renderer_);
  if (window_) Sdl().SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (initialized_) Sdl().SDL_Quit();
  initialized_ = false;
}

void WindowDisplay::PumpEvents(const Adapter& adapter) {
  SDL_Event event;
  while (window_ && Sdl().SDL_PollEvent(&event) == 1) Handle(event, adapter);
  if (window_) CheckFullScreen();
  if (typing_) {
    // The key typed no text after all (an input method kept it): it still counts.
    Queue(Key{false, *typing_});
    typing_.reset();
  }
}

void WindowDisplay::AwaitInput(const Adapter& adapter, Clock::duration timeout) {
  const auto timeoutMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(timeout);
  SDL_Event event;
  if (timeoutMilliseconds.count() < 1) {
    std::this_thread::sleep_for(timeout);
  } else if (Sdl().SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMilliseconds.count())) ==
             1) {
    Handle(event, adapter);
  }
  PumpEvents(adapter);
  // While the program waits, the picture is drawn afresh now and then even when nothing
  // changed (see staleFrameInterval).
  if (SinceLastFrame() >= staleFrameInterval) redraw_ = true;
}

void WindowDisplay::Handle(const SDL_Event& event, const Adapter& adapter) {
  switch (event.type) {
    case SDL_QUIT:
      if (HasCloseHandler()) {
        CloseRequested();
      } else {
        Break();
      }
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
      KeyDown(event.key, adapter);
      break;
    case SDL_TEXTINPUT:
      if (typing_) {
        const auto first = static_cast<unsigned char>(event.text.text[0]);
        Queue(Key{false, first < 0x80 ? first : std::uint8_t{0}});
        typing_.reset();
      }
      break;
    default:
      break;
  }
}

void WindowDisplay::KeyDown(const SDL_KeyboardEvent& key, const Adapter& adapter) {
  const SDL_Scancode code = key.keysym.scancode;
  const SDL_Keycode sym = key.keysym.sym;
  const Uint16 mod = key.keysym.mod;
  if (typing_) {
    Queue(Key{false, *typing_});
    typing_.reset();
  }
  if (code == SDL_SCANCODE_F11 ||
      ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT) != 0)) {
    if (key.repeat == 0) ToggleFullScreen();
    return;
  }
  if (code == SDL_SCANCODE_F12) {
    if (key.repeat == 0) SaveScreenshot(adapter);
    return;
  }
  if ((code == SDL_SCANCODE_PAUSE || sym == SDLK_CANCEL) && (mod & KMOD_CTRL) != 0) {
    if (key.repeat == 0) Break();
    return;
  }
  if (IsModifierOnly(code)) return;
  if (auto without = KeyWithoutCharacter(code, sym, mod)) {
    Queue(*without);
    return;
  }
  if (TypesText(sym, mod)) {
    typing_ = TypedCharacter(sym, mod);
    return;
  }
  Queue(Key{false, ControlCharacter(sym, mod)});
}

// Full screen is the window manager's where one runs: SDL asks for it, and a look a little later
// makes sure it was carried out. Without a window manager (a bare X server, a kiosk), or with
// one that refused, the window is made borderless and as large as its display by hand, which
// the X server carries out itself. Either way SDL's idea of the window's size stays the real
// one, and the picture fits the window.
void WindowDisplay::ToggleFullScreen() {
  redraw_ = true;
  checkFullScreen_.reset();
  if (fullByHand_) {
    fullByHand_ = false;
    Sdl().SDL_SetWindowBordered(window_, SDL_TRUE);
    Sdl().SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    Sdl().SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    return;
  }
  if ((Sdl().SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    Sdl().SDL_SetWindowFullscreen(window_, 0);
    return;
  }
  Sdl().SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  Sdl().SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  if (!x_->WindowManagerRuns()) {
    FullScreenByHand();
    return;
  }
  Sdl().SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  checkFullScreen_ = Clock::now() + std::chrono::seconds(1);
}

void WindowDisplay::FullScreenByHand() {
  SDL_Rect bounds;
  const int screen = Sdl().SDL_GetWindowDisplayIndex(window_);
  if (Sdl().SDL_GetDisplayBounds(screen < 0 ? 0 : screen, &bounds) != 0) return;
  fullByHand_ = true;
  Sdl().SDL_SetWindowBordered(window_, SDL_FALSE);
  Sdl().SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  Sdl().SDL_SetWindowSize(window_, bounds.w, bounds.h);
}

void WindowDisplay::CheckFullScreen() {
  if (!checkFullScreen_ || Clock::now() < *checkFullScreen_) return;
  checkFullScreen_.reset();
  int width = 0;
  int height = 0;
  int realWidth = 0;
  int realHeight = 0;
  Sdl().SDL_GetWindowSize(window_, &width, &height);
  if (!x_->RealSize(realWidth, realHeight) || (realWidth == width && realHeight == height)) return;
  // Refused: SDL's size is what it asked for, not what the window is. Back to the window as it
  // was, so that SDL knows its size again, then full screen by hand.
  Sdl().SDL_SetWindowFullscreen(window_, 0);
  Sdl().SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
  FullScreenByHand();
  redraw_ = true;
}

void WindowDisplay::SaveScreenshot(const Adapter& adapter) {
  const RgbImage image = adapter.Render();
  int scaleX = 1;
  int scaleY = 1;
  if (!ScreenshotScale(image.width, scaleX, scaleY)) return;
  const std::string name = ScreenshotName(std::time(nullptr), [this](const std::string& file) {
    return access((screenshotFolder_ / file).c_str(), F_OK) == 0;
  });
  const std::string path = (screenshotFolder_ / name).string();
  std::string error;
  if (WritePngFile(path, image, scaleX, scaleY, error)) {
    std::fprintf(stderr, "umo: screenshot saved as %s\n", Escaped(path, shownPathBytes).c_str());
  } else {
    std::fprintf(stderr, "umo: screenshot not saved: %s\n", error.c_str());
  }
}

void WindowDisplay::Show(const Adapter& adapter) {
  if (!window_ || (!redraw_ && !shown_.Differs(adapter))) return;
  FrameStarted();
  adapter.Render(frame_);
  const RgbImage& image = frame_;
  if (!texture_ || textureWidth_ != image.width) {
    if (texture_) Sdl().SDL_DestroyTexture(texture_);
    texture_ = Sdl().SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                       SDL_TEXTUREACCESS_STREAMING, image.width, image.height);
    if (!texture_) return;
    Sdl().SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    textureWidth_ = image.width;
  }
  Sdl().SDL_UpdateTexture(texture_, nullptr, image.pixels.data(),
                          image.width * static_cast<int>(sizeof(std::uint32_t)));
  int outputWidth = 0;
  int outputHeight = 0;
  Sdl().SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const Rect box = LetterboxRect(outputWidth, outputHeight);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  Sdl().SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  Sdl().SDL_RenderClear(renderer_);
  Sdl().SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  Sdl().SDL_RenderPresent(renderer_);
  shown_.Remember(adapter);
  redraw_ = false;
  FrameFinished();
}

}  // namespace

std::unique_ptr<Display> MakeWindowDisplay(std::string& why) {
  if (!LoadSdl(why)) return nullptr;
  auto display = std::make_unique<WindowDisplay>();
  if (!display->Open(why)) return nullptr;
  return display;
}

}  // namespace umo::platform
