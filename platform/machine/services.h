#pragma once
// The one interface through which the graphics unit reaches the machine (Services, in
// <umo/services.hpp>): screen memory, the BIOS data area and low memory, the two video BIOS
// functions it calls, and the two console services it needs. Nothing else of the platform is
// visible to the unit.

#include <umo/services.hpp>
