// The operations a script can call, by area. One row per public operation, in its area's
// section: Op("Name", Name, {parameter names}, "summary") takes the operation's Unit& form;
// the parameter kinds and the result line follow from its signature (int16_t, const
// FillPattern&, block spans; a result of int16_t or bool is printed). The names and summaries
// are what --list shows.

#include "tools/umo-script/script.h"

namespace umo::script {

std::span<const Operation> Operations() {
  // clang-format off
  static const std::vector<Operation> table = {
      // modes
      Op("EnterMode4", EnterMode4, {},
         "320 by 200, four colours: clears the screen and resets the unit"),
      Op("EnterMode5", EnterMode5, {},
         "320 by 200, four colours, colour burst off: clears and resets"),
      Op("EnterMode6", EnterMode6, {},
         "640 by 200, two colours: clears the screen and resets the unit"),
      Op("SetBackdrop", SetBackdrop, {"colour"},
         "the background colour (modes 4, 5) or the foreground colour (mode 6)"),
      Op("SelectPalette", SelectPalette, {"palette"},
         "mode 4: palettes 0, 1, and 2, 3 bright; modes 5 and 6: 1 is bright"),
      // viewport
      Op("CenterViewport", CenterViewport, {"x", "y", "width", "height"},
         "the viewport around a screen point; below 2 by 2 refused; turtle home"),
      Op("SetViewport", SetViewport, {"x1", "y1", "x2", "y2"},
         "the viewport by its top-left and bottom-right screen pixels; turtle home"),
      // dots
      Op("SetInk", SetInk, {"colour"},
         "the turtle's colour; the shown sprite keeps its old one until redrawn"),
      Op("SetColorMap", SetColorMap, {"c0", "c1", "c2", "c3"},
         "what mapped colours and stamped blocks turn pixel values 0 to 3 into"),
      Op("PutDot", PutDot, {"x", "y", "colour"},
         "one pixel; nothing outside the viewport"),
      Op("ReadDot", ReadDot, {"x", "y"},
         "the pixel's value, or -1 outside the viewport"),
      // lines
      Op("DrawSegment", DrawSegment, {"x1", "y1", "x2", "y2", "colour"},
         "a line from the first point to the second, both included, clipped"),
      // fills
      Op("FillViewport", FillViewport, {"colour"},
         "every pixel of the viewport; the turtle stays where it is"),
      Op("ClearViewport", ClearViewport, {},
         "the viewport in colour 0, and the turtle home"),
      // SetPattern has a deleted overload for temporaries, so its row names the one it means.
      Op("SetPattern", +[](Unit& u, const FillPattern& pattern) { SetPattern(u, pattern); },
         {"pattern"},
         "the 8 by 8 stencil of PatternBox, kept by reference"),
      Op("PatternBox", PatternBox, {"x1", "y1", "x2", "y2", "colour"},
         "the stencil in a rectangle, anchored at its lower-left corner"),
      Op("FloodFill", FloodFill, {"x", "y", "fillColour", "borderColour"},
         "the region around the point up to either colour and the viewport's edge"),
      // curves
      Op("DrawCircle", DrawCircle, {"x", "y", "radius", "colour"},
         "a circle around the point; a negative radius draws nothing"),
      Op("DrawArc", DrawArc, {"x", "y", "angle", "radius", "colour"},
         "an arc from the point along the turtle's heading; angle > 0 turns right"),
      // pictures
      Op("GrabPicture", GrabPicture, {"block", "x1", "y1", "x2", "y2"},
         "the rectangle's part inside the viewport into a picture block"),
      Op("StampPicture", StampPicture, {"block", "x", "y"},
         "a picture block with its lower-left corner at the point, through ColorMap"),
      // turtle
      Op("TurtleHome", TurtleHome, {},
         "the turtle to the viewport's centre, heading up"),
      Op("PlaceTurtle", PlaceTurtle, {"x", "y"},
         "the turtle to a point from home, y up, folded into the viewport"),
      Op("TurtleSkip", TurtleSkip, {"distance"},
         "moves along the heading without drawing, never folded"),
      Op("TurtleForward", TurtleForward, {"distance"},
         "moves along the heading, drawing with the pen down"),
      Op("TurtleBackward", TurtleBackward, {"distance"},
         "moves against the heading, drawing with the pen down"),
      Op("TurnLeftBy", TurnLeftBy, {"angle"},
         "turns counter-clockwise by the angle in degrees"),
      Op("TurnRightBy", TurnRightBy, {"angle"},
         "turns clockwise by the angle in degrees"),
      Op("SetCompassHeading", SetCompassHeading, {"angle"},
         "the heading in compass degrees: 0 up, 90 right"),
      Op("TurtleXPos", TurtleXPos, {},
         "the turtle's x from home"),
      Op("TurtleYPos", TurtleYPos, {},
         "the turtle's y from home, upwards"),
      Op("CompassHeading", CompassHeading, {},
         "the heading in compass degrees, 0 to 359"),
      Op("LowerPen", LowerPen, {},
         "the turtle's steps draw"),
      Op("LiftPen", LiftPen, {},
         "the turtle's steps move without drawing"),
      Op("SetStepDelay", SetStepDelay, {"milliseconds"},
         "the pause after each turtle move while the sprite is shown"),
      Op("EnableWrap", EnableWrap, {},
         "the turtle's tracks wrap around the viewport's edges"),
      Op("DisableWrap", DisableWrap, {},
         "tracks clipped at the viewport's edges; the turtle goes on past them"),
      // sprite
      Op("TurtleShown", TurtleShown, {},
         "1 while the turtle sprite is shown, else 0"),
      Op("ConcealTurtle", ConcealTurtle, {},
         "hides the turtle sprite"),
      Op("RevealTurtle", RevealTurtle, {},
         "shows the turtle sprite, an arrowhead in the ink"),
      // console
      Op("WriteText", WriteText, {"text"},
         "\"text\" at the cursor in the text colour; \\r \\n \\\" \\\\ \\xNN inside"),
      Op("MoveCursor", MoveCursor, {"column", "row"},
         "the cursor to a cell: 40 columns (80 in mode 6, text mode) by 25 rows"),
      Op("CursorColumn", CursorColumn, {},
         "the cursor's column"),
      Op("CursorRow", CursorRow, {},
         "the cursor's row"),
      Op("SetTextColour", SetTextColour, {"colour"},
         "the text's pixel value, 128 more to combine by xor; text mode: attribute"),
      Op("ClearText", ClearText, {},
         "clears the screen and puts the cursor at the top-left"),
      Op("KeyWaiting", KeyWaiting, {},
         "1 when a key waits to be read, else 0; takes none"),
  };
  // clang-format on
  return table;
}

}  // namespace umo::script
