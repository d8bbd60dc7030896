// The operations a script can call, by area. One row per public operation, in its area's
// section: Op("Name", Name) takes the operation's Unit& form; the parameter kinds and the
// result line follow from its signature (int16_t, const FillPattern&, block spans; a result of
// int16_t or bool is printed).

#include "tools/umo-script/script.h"

namespace umo::script {

std::span<const Operation> Operations() {
  static const std::vector<Operation> table = {
      // modes
      Op("EnterMode4", EnterMode4),
      Op("EnterMode5", EnterMode5),
      Op("EnterMode6", EnterMode6),
      Op("SetBackdrop", SetBackdrop),
      Op("SelectPalette", SelectPalette),
      // viewport
      Op("CenterViewport", CenterViewport),
      Op("SetViewport", SetViewport),
      // dots
      Op("SetInk", SetInk),
      Op("SetColorMap", SetColorMap),
      Op("PutDot", PutDot),
      Op("ReadDot", ReadDot),
      // lines
      Op("DrawSegment", DrawSegment),
      // fills
      Op("FillViewport", FillViewport),
      Op("ClearViewport", ClearViewport),
      // SetPattern has a deleted overload for temporaries, so its row names the one it means.
      Op("SetPattern", +[](Unit& u, const FillPattern& pattern) { SetPattern(u, pattern); }),
      Op("PatternBox", PatternBox),
      Op("FloodFill", FloodFill),
      // curves
      Op("DrawCircle", DrawCircle),
      Op("DrawArc", DrawArc),
      // pictures
      Op("GrabPicture", GrabPicture),
      Op("StampPicture", StampPicture),
      // turtle
      Op("TurtleHome", TurtleHome),
      Op("PlaceTurtle", PlaceTurtle),
      Op("TurtleSkip", TurtleSkip),
      Op("TurtleForward", TurtleForward),
      Op("TurtleBackward", TurtleBackward),
      Op("TurnLeftBy", TurnLeftBy),
      Op("TurnRightBy", TurnRightBy),
      Op("SetCompassHeading", SetCompassHeading),
      Op("TurtleXPos", TurtleXPos),
      Op("TurtleYPos", TurtleYPos),
      Op("CompassHeading", CompassHeading),
      Op("LowerPen", LowerPen),
      Op("LiftPen", LiftPen),
      Op("SetStepDelay", SetStepDelay),
      Op("EnableWrap", EnableWrap),
      Op("DisableWrap", DisableWrap),
      // sprite
      Op("TurtleShown", TurtleShown),
      Op("ConcealTurtle", ConcealTurtle),
      Op("RevealTurtle", RevealTurtle),
  };
  return table;
}

}  // namespace umo::script
