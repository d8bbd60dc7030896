// The operations a script can call, by area. One row per public operation, in its area's
// section: Row("Name", Name) takes the operation's Unit& form; the parameter kinds and the
// result line follow from its signature (int16_t, const FillPattern&, block spans; a result of
// int16_t or bool is printed), and the parameter names and the summary that --list and :help
// show are the call's in docs/reference.md, where they are written once (ReferenceCalls). A
// note says what a script writes differently from a program.

#include <algorithm>

#include "tools/umo-script/reference_calls.h"
#include "tools/umo-script/script.h"

namespace umo::script {

namespace {

// The row of a call that docs/reference.md describes. A call it has no row for, or one whose
// parameters it counts otherwise, keeps no names and no summary, which the tests refuse.
template <detail::UnitParameter U, typename R, typename... Params>
Operation Row(std::string_view name, R (*function)(U&, Params...), std::string_view note = {}) {
  Operation operation = Op(name, function);
  const auto calls = ReferenceCalls();
  const auto call = std::find_if(calls.begin(), calls.end(),
                                 [&](const ReferenceCall& c) { return c.name == name; });
  if (call == calls.end()) return operation;
  std::vector<std::string_view> parameters;
  for (std::string_view rest = call->parameters; !rest.empty();) {
    const std::size_t space = std::min(rest.find(' '), rest.size());
    parameters.push_back(rest.substr(0, space));
    rest.remove_prefix(std::min(space + 1, rest.size()));
  }
  if (parameters.size() != operation.kinds.size()) return operation;
  operation.parameters = std::move(parameters);
  operation.summary = call->help;
  operation.note = note;
  return operation;
}

}  // namespace

std::span<const Operation> Operations() {
  // clang-format off
  static const std::vector<Operation> table = {
      // modes
      Row("EnterMode4", EnterMode4),
      Row("EnterMode5", EnterMode5),
      Row("EnterMode6", EnterMode6),
      Row("SetBackdrop", SetBackdrop),
      Row("SelectPalette", SelectPalette),
      // viewport
      Row("CenterViewport", CenterViewport),
      Row("SetViewport", SetViewport),
      // dots
      Row("SetInk", SetInk),
      Row("SetColorMap", SetColorMap),
      Row("PutDot", PutDot),
      Row("ReadDot", ReadDot),
      // lines
      Row("DrawSegment", DrawSegment),
      // fills
      Row("FillViewport", FillViewport),
      Row("ClearViewport", ClearViewport),
      // SetPattern has a deleted overload for temporaries, so its row names the one it means.
      Row("SetPattern", +[](Unit& u, const FillPattern& pattern) { SetPattern(u, pattern); }),
      Row("PatternBox", PatternBox),
      Row("FloodFill", FloodFill),
      // curves
      Row("DrawCircle", DrawCircle),
      Row("DrawArc", DrawArc),
      // pictures
      Row("GrabPicture", GrabPicture),
      Row("StampPicture", StampPicture),
      // turtle
      Row("TurtleHome", TurtleHome),
      Row("PlaceTurtle", PlaceTurtle),
      Row("TurtleSkip", TurtleSkip),
      Row("TurtleForward", TurtleForward),
      Row("TurtleBackward", TurtleBackward),
      Row("TurnLeftBy", TurnLeftBy),
      Row("TurnRightBy", TurnRightBy),
      Row("SetCompassHeading", SetCompassHeading),
      Row("TurtleXPos", TurtleXPos),
      Row("TurtleYPos", TurtleYPos),
      Row("CompassHeading", CompassHeading),
      Row("LowerPen", LowerPen),
      Row("LiftPen", LiftPen),
      Row("SetStepDelay", SetStepDelay),
      Row("EnableWrap", EnableWrap),
      Row("DisableWrap", DisableWrap),
      // sprite
      Row("TurtleShown", TurtleShown),
      Row("ConcealTurtle", ConcealTurtle),
      Row("RevealTurtle", RevealTurtle),
      // console
      Row("WriteText", WriteText,
          "In a script the text is in double quotes, with \\r \\n \\\" \\\\ \\xNN inside."),
      Row("MoveCursor", MoveCursor),
      Row("CursorColumn", CursorColumn),
      Row("CursorRow", CursorRow),
      Row("SetTextColour", SetTextColour),
      Row("ClearText", ClearText),
      Row("KeyWaiting", KeyWaiting),
  };
  // clang-format on
  return table;
}

}  // namespace umo::script
