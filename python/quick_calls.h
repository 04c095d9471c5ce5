// Quicker ways into the methods that scripts call once per item in a loop.
#pragma once

#include "python/bindings.h"

// Puts them in place of their bindings, which they fall back on.
void install_quick_calls(const pyflumo_classes& bound);
