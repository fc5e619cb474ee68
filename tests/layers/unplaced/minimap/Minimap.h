#pragma once
// An area nobody has placed in the dependency graph yet.
#include "platform/Scene.h"
