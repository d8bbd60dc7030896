#pragma once
// Area fills: the whole viewport in whole bytes, rectangles through an 8 by 8 pattern anchored
// to their lower-left corner, and flood fills by horizontal runs.

#include "graphics/state.h"
