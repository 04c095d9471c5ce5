// Marks the classes and functions that the shared library exports; all else
// is hidden.
#pragma once

#define FLUMO_API __attribute__((visibility("default")))
