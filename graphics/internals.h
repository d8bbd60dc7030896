#pragma once
// The whole graphics unit for its own code, the tools and the tests: the public operations
// (<umo/umo.hpp>, <umo/unit.hpp>) and every area's internal routines and tables. Programs
// that only use the unit include <umo/umo.hpp> instead.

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
