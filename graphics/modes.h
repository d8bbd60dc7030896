#pragma once
// Mode entry, the unit's reset, and the adapter's colour choice (backdrop and palette).
//
// Mode entry switches the adapter, takes the pixel geometry from the mode the adapter then
// reports (6: two colours, 640 across; anything else: four colours, 320 across) and resets
// every field the drawing operations rely on. SetBackdrop and SelectPalette change colorSelect
// and the adapter's register only; neither touches the screen or the sprite.

#include "graphics/state.h"
