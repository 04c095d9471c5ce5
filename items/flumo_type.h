// Kind of a network item.
#pragma once

enum flumo_type { physical = 0, control = 1, node = 2, signal_line = 3 };
