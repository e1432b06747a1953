// Drive and folder calls of the Windows C runtime.
#pragma once

#include "kxp/crt.h"
