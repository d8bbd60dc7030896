#pragma once
// The program's side of an interactive session: where the lines come from. On a terminal, a
// prompt with line editing, a history kept between sessions and completion of names (GNU
// readline, in its callback form, so that the window keeps being drawn and answers its keys
// while the person types); otherwise lines as they come on standard input, without a prompt.
//
// Ctrl+C cancels the line being typed; while a line runs, it (or Ctrl+Break in the window)
// stops the drawing at the next operation, cutting a step delay short, and the session goes on.
// Closing the window ends the session as Ctrl+D does.

#include "tools/umo-script/script.h"

namespace umo::script {

// Runs the session until :quit, Ctrl+D, the end of input or the window's closing.
void RunInteractive(Session& session, bool atPrompt);

}  // namespace umo::script
