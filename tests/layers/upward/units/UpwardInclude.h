#pragma once
// A unit header reaching up into the battle core.
#include "battle/System_Base.h"
#include "units/UnitTypes.h"
