// The platform layer's Windows interface: our own declarations of the types,
// constants and calls the engine, the game and the configurator use.
#pragma once

#include "kxp/wintypes.h"
#include "kxp/paths.h"
#include "kxp/program.h"
#include "kxp/profile.h"
