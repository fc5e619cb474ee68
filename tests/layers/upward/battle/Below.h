#pragma once
#include "units/UnitTypes.h"
