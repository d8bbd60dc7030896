// The program's unit: the forty operations as a ported program calls them, on one unit over
// the machine that the environment picks (platform::DefaultMachine), and the console and screen
// calls a program needs. Each plain call runs the operation's Unit& form and then lets the display
// show a frame if one is due.

#include <umo/umo.hpp>
#include <umo/unit.hpp>

#include "platform/start/default_machine.h"

namespace umo {

namespace {

// The program's machine and its unit over it: the end of each operation is told to the
// machine itself, without a call through the unit's services.
struct Program {
  // Declared before unit because members are built in declaration order: the Unit constructor
  // binds its services to this machine and asks it for ScreenMemory(), so the reference must
  // already be set.
  platform::Machine& machine = platform::DefaultMachine();
  Unit unit{machine};
};

// The static is built when control first gets here, whichever plain call that is, and later calls
// share the same object. C++ makes that first construction happen once even if threads race to it,
// but that covers the building only, not the use of the unit afterwards. If construction throws,
// the next call tries again.
Program& TheProgram() {
  static Program program;
  return program;
}

// Runs one operation on the program's unit and reports its end to the machine. decltype(auto)
// hands back just what the lambda returns, so one template serves both the void calls and those
// with a result, such as ReadDot.
template <typename Operation>
decltype(auto) OnActiveUnit(Operation&& operation) {
  Program& program = TheProgram();
  // The report sits in a destructor so that it comes after the operation on every way out, a
  // thrown exception included. A destructor is noexcept by default, so an exception leaving
  // OperationEnded() would end the program.
  struct Ended {
    platform::Machine& machine;
    ~Ended() { machine.OperationEnded(); }
  } ended{program.machine};
  // The result is complete before ended is destroyed, so whatever the machine does in
  // OperationEnded() cannot change a value such as the colour that ReadDot returns.
  return operation(program.unit);
}

}  // namespace

// Gives out the unit without an Ended guard. Code that calls the Unit& forms on this reference
// therefore does not pass through OnActiveUnit, and its operations are not followed by the
// OperationEnded() call made there.
Unit& ActiveUnit() {
  return TheProgram().unit;
}

// --- Modes, backdrop and palette ----------------------------------------------------------

void EnterMode4() {
  // The Unit& argument selects the overload declared in unit.hpp. Without it the lambda would name
  // this very function and recurse without end; the same holds for the wrappers below.
  OnActiveUnit([](Unit& u) { EnterMode4(u); });
}
void EnterMode5() {
  OnActiveUnit([](Unit& u) { EnterMode5(u); });
}
void EnterMode6() {
  OnActiveUnit([](Unit& u) { EnterMode6(u); });
}
void SetBackdrop(std::int16_t colour) {
  // Capturing by value costs only a few small integers here. The lambda runs before the wrapper
  // returns and is not kept.
  OnActiveUnit([=](Unit& u) { SetBackdrop(u, colour); });
}
void SelectPalette(std::int16_t palette) {
  OnActiveUnit([=](Unit& u) { SelectPalette(u, palette); });
}

// --- Viewport -----------------------------------------------------------------------------

void CenterViewport(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height) {
  OnActiveUnit([=](Unit& u) { CenterViewport(u, x, y, width, height); });
}
void SetViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  OnActiveUnit([=](Unit& u) { SetViewport(u, x1, y1, x2, y2); });
}

// --- Ink, colour map and dots -------------------------------------------------------------

void SetInk(std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { SetInk(u, colour); });
}
void SetColorMap(std::int16_t c0, std::int16_t c1, std::int16_t c2, std::int16_t c3) {
  OnActiveUnit([=](Unit& u) { SetColorMap(u, c0, c1, c2, c3); });
}
void PutDot(std::int16_t x, std::int16_t y, std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { PutDot(u, x, y, colour); });
}
std::int16_t ReadDot(std::int16_t x, std::int16_t y) {
  // The inner return is needed as well as the outer one: without it the lambda would yield void
  // and there would be nothing to pass on.
  return OnActiveUnit([=](Unit& u) { return ReadDot(u, x, y); });
}

// --- Lines --------------------------------------------------------------------------------

void DrawSegment(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { DrawSegment(u, x1, y1, x2, y2, colour); });
}

// --- Fills and patterns -------------------------------------------------------------------

void FillViewport(std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { FillViewport(u, colour); });
}
void ClearViewport() {
  OnActiveUnit([](Unit& u) { ClearViewport(u); });
}
void SetPattern(const FillPattern& pattern) {
  // The capture must be by reference. The unit keeps a pointer to the pattern it is given, and
  // with [=] that would be the copy inside the lambda, which is gone when this call returns. As it
  // is, the pointer leads to the caller's own pattern, which has to live as long as the unit may
  // draw with it.
  OnActiveUnit([&](Unit& u) { SetPattern(u, pattern); });
}
void PatternBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { PatternBox(u, x1, y1, x2, y2, colour); });
}
void FloodFill(std::int16_t x, std::int16_t y, std::int16_t fillColour, std::int16_t borderColour) {
  OnActiveUnit([=](Unit& u) { FloodFill(u, x, y, fillColour, borderColour); });
}

// --- Circles and arcs ---------------------------------------------------------------------

void DrawCircle(std::int16_t x, std::int16_t y, std::int16_t radius, std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { DrawCircle(u, x, y, radius, colour); });
}
void DrawArc(std::int16_t x, std::int16_t y, std::int16_t angle, std::int16_t radius,
             std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { DrawArc(u, x, y, angle, radius, colour); });
}

// --- Picture blocks -----------------------------------------------------------------------

void GrabPicture(PictureBlock block, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                 std::int16_t y2) {
  OnActiveUnit([=](Unit& u) { GrabPicture(u, block, x1, y1, x2, y2); });
}
void StampPicture(PictureBlockView block, std::int16_t x, std::int16_t y) {
  OnActiveUnit([=](Unit& u) { StampPicture(u, block, x, y); });
}

// --- Turtle -------------------------------------------------------------------------------

void TurtleHome() {
  OnActiveUnit([](Unit& u) { TurtleHome(u); });
}
void PlaceTurtle(std::int16_t x, std::int16_t y) {
  OnActiveUnit([=](Unit& u) { PlaceTurtle(u, x, y); });
}
void TurtleSkip(std::int16_t distance) {
  OnActiveUnit([=](Unit& u) { TurtleSkip(u, distance); });
}
void TurtleForward(std::int16_t distance) {
  // OperationEnded() follows once, after the whole move, however long the distance is.
  OnActiveUnit([=](Unit& u) { TurtleForward(u, distance); });
}
void TurtleBackward(std::int16_t distance) {
  OnActiveUnit([=](Unit& u) { TurtleBackward(u, distance); });
}
void TurnLeftBy(std::int16_t angle) {
  OnActiveUnit([=](Unit& u) { TurnLeftBy(u, angle); });
}
void TurnRightBy(std::int16_t angle) {
  OnActiveUnit([=](Unit& u) { TurnRightBy(u, angle); });
}
void SetCompassHeading(std::int16_t angle) {
  OnActiveUnit([=](Unit& u) { SetCompassHeading(u, angle); });
}
std::int16_t TurtleXPos() {
  // Queries take the same path as drawing calls, so a loop that only asks for the position still
  // tells the machine at each pass.
  return OnActiveUnit([](Unit& u) { return TurtleXPos(u); });
}
std::int16_t TurtleYPos() {
  return OnActiveUnit([](Unit& u) { return TurtleYPos(u); });
}
std::int16_t CompassHeading() {
  return OnActiveUnit([](Unit& u) { return CompassHeading(u); });
}
void LowerPen() {
  OnActiveUnit([](Unit& u) { LowerPen(u); });
}
void LiftPen() {
  OnActiveUnit([](Unit& u) { LiftPen(u); });
}
void SetStepDelay(std::int16_t milliseconds) {
  OnActiveUnit([=](Unit& u) { SetStepDelay(u, milliseconds); });
}
void EnableWrap() {
  OnActiveUnit([](Unit& u) { EnableWrap(u); });
}
void DisableWrap() {
  OnActiveUnit([](Unit& u) { DisableWrap(u); });
}

// --- Turtle sprite ------------------------------------------------------------------------

bool TurtleShown() {
  return OnActiveUnit([](Unit& u) { return TurtleShown(u); });
}
void ConcealTurtle() {
  OnActiveUnit([](Unit& u) { ConcealTurtle(u); });
}
void RevealTurtle() {
  OnActiveUnit([](Unit& u) { RevealTurtle(u); });
}

// --- The console ----------------------------------------------------------------------------

void WriteText(std::string_view text) {
  // The capture copies the view, not the characters; they stay the caller's and need to last only
  // until this call returns.
  OnActiveUnit([=](Unit& u) { WriteText(u, text); });
}
void MoveCursor(std::int16_t column, std::int16_t row) {
  OnActiveUnit([=](Unit& u) { MoveCursor(u, column, row); });
}
std::int16_t CursorColumn() {
  return OnActiveUnit([](Unit& u) { return CursorColumn(u); });
}
std::int16_t CursorRow() {
  return OnActiveUnit([](Unit& u) { return CursorRow(u); });
}
void SetTextColour(std::int16_t colour) {
  OnActiveUnit([=](Unit& u) { SetTextColour(u, colour); });
}
void ClearText() {
  OnActiveUnit([](Unit& u) { ClearText(u); });
}
bool KeyWaiting() {
  // Goes through OnActiveUnit, unlike ReadKey below, so a program that polls for a key in a loop
  // keeps giving the display its chance to show a frame.
  return OnActiveUnit([](Unit& u) { return KeyWaiting(u); });
}

// A key read and a wait are the console's own moments: the display and a recording see them
// as such, not as the end of an operation.
char ReadKey() {
  return ReadKey(ActiveUnit());
}
void WaitMilliseconds(std::uint16_t milliseconds) {
  WaitMilliseconds(ActiveUnit(), milliseconds);
}

// --- The screen -----------------------------------------------------------------------------

void SaveScreen(std::string_view path, std::string_view size) {
  // A size that cannot be parsed throws std::invalid_argument before anything is drawn or written;
  // a refused name or a failed write throws FileError. Both reach the caller from here.
  SaveScreen(ActiveUnit(), path, size);
}
void SavePicture(std::string_view path) {
  SavePicture(ActiveUnit(), path);
}
ScreenMemoryView ScreenMemory() {
  return ScreenMemory(ActiveUnit());
}
int ShownFrame(std::span<std::uint32_t> frame) {
  // The result is the width of the frame in pixels: SaveScreen takes it as the image width and
  // trims its buffer to that width times the adapter's height.
  return ShownFrame(ActiveUnit(), frame);
}

}  // namespace umo
