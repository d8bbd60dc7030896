#pragma once
// The graphics unit's forty public operations, as a ported program calls them after
// `using namespace umo;`. Each also has a form that takes a Unit first, for programs and tests
// that run a unit of their own.

#include "graphics/curves.h"
#include "graphics/dots.h"
#include "graphics/fills.h"
#include "graphics/lines.h"
#include "graphics/modes.h"
#include "graphics/pictures.h"
#include "graphics/sprite.h"
#include "graphics/state.h"
#include "graphics/turtle.h"
#include "graphics/viewport.h"
