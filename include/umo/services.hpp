#pragma once
// What a unit needs of the machine it draws on: screen memory, the BIOS data area and low
// memory, the two video BIOS functions it calls, and the two console services it needs; and
// the console layer that a program writes text and reads keys through. A program that shows
// the screen its own way implements this interface and makes a unit over it (<umo/unit.hpp>);
// HeadlessMachine (<umo/machine.hpp>) is the emulated machine that implements it.

#include <cstdint>
#include <span>
#include <string_view>
#include <umo/screen.hpp>

namespace umo::platform {

// A real-mode address, segment:offset.
struct RealAddress {
  std::uint16_t segment;
  std::uint16_t offset;
};

// The two bytes of the BIOS data area that the unit reads and writes: the equipment list (mode
// entry selects the colour adapter in it) and the current video mode, which the video BIOS's
// set-mode function stores and mode entry reads back.
inline constexpr RealAddress equipmentListAddress{0x0040, 0x0010};
inline constexpr RealAddress videoModeAddress{0x0040, 0x0049};
// Where the BIOS keeps the cursor of display page 0 (column, then row) and its copy of the
// adapter's colour-select register.
inline constexpr RealAddress cursorColumnAddress{0x0040, 0x0050};
inline constexpr RealAddress cursorRowAddress{0x0040, 0x0051};
inline constexpr RealAddress colorSelectAddress{0x0040, 0x0066};

class Services {
 public:
  virtual ~Services() = default;

  // Screen memory, read and written in place. The unit keeps this reference for its life.
  virtual ScreenImage& ScreenMemory() = 0;

  virtual std::uint8_t ReadLowMemory(RealAddress address) const = 0;
  virtual void WriteLowMemory(RealAddress address, std::uint8_t value) = 0;

  // Video BIOS, interrupt 10h: function 00h (set video mode, AL = mode; screen memory then
  // reads 0 and the mode byte at 0040:0049 holds the mode) and function 0Bh (BH = 0: set
  // colour, BH = 1: select palette; BL = the value).
  virtual void SetVideoMode(std::uint8_t mode) = 0;
  virtual void SetColorPalette(std::uint8_t bh, std::uint8_t bl) = 0;

  // Console layer: the direct-video switch, and a wait of at least one millisecond.
  virtual void SetDirectVideo(bool on) = 0;
  virtual void WaitMilliseconds(std::uint16_t milliseconds) = 0;

  // Told at the end of every public operation called on the program's unit, so that a display
  // can show the screen when a frame is due. Never called per pixel.
  virtual void OperationEnded() = 0;

  // --- The console layer a program calls (WriteText and the others in <umo/unit.hpp>) -------
  // Each has a default, for a machine that implements only the calls above: console text goes
  // through the BIOS character service into ScreenMemory() in the mode that the byte at
  // 0040:0049 names, at the cursor kept in the BIOS data area at 0040:0050 (so low memory must
  // give back what was written there), stored into the text cells in the text modes; no key is
  // ever waiting, and a key read answers at once as if space was pressed.

  // Console text at the cursor: in the graphics modes through the BIOS character service in
  // the text colour (a pixel value; bit 7 combines the glyph by exclusive or), in the text
  // modes into the cells with the text colour as their attribute. Bell, backspace, line feed
  // and carriage return act as on a teletype; past the last row the screen scrolls up.
  virtual void WriteText(std::string_view text);
  // The text colour: 0x07 (the mode's highest pixel value, light grey on black) at start-up.
  virtual void SetTextColour(std::uint8_t colour);
  // Clears the console's window (the whole screen) and puts the cursor at the top-left.
  virtual void ClearText();
  // Puts the cursor at a cell; a column or row off the screen is the nearest one on it.
  virtual void MoveCursor(int column, int row);
  // Whether a key waits to be read, without taking it.
  virtual bool KeyWaiting();
  // Waits for a key and takes it: its character, or 0 and then, at the next read, the scan
  // code of a key without one.
  virtual std::uint8_t ReadKey();
  // The adapter's colour-select register as the monitor sees it (bits 0-3 a colour, bit 4
  // the intensity, bit 5 the palette). By default the BIOS's copy of it at 0040:0066.
  virtual std::uint8_t ColorSelect() const;
  // Fills the start of `frame` with the screen as the monitor shows it, one 0xRRGGBB value a
  // pixel, rows from the top, and gives its width: 320 or 640, by 200 rows. A frame smaller
  // than that throws std::length_error and is left as it was. By default screen memory in the
  // mode at 0040:0049 and the colours of ColorSelect().
  virtual int ShownFrame(std::span<std::uint32_t> frame);

 private:
  std::uint8_t textColour_ = 0x07;  // the default console's
};

}  // namespace umo::platform
