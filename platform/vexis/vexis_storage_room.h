// The storage layer that every connection of the library opens its files
// through (see vexis_storage_room.cpp).
#ifndef VEXIS_STORAGE_ROOM_H
#define VEXIS_STORAGE_ROOM_H

namespace vexis {

// The layer's name for sqlite3_open_v2; null, the system's own layer, when
// it could not be registered.
const char* storage_layer_name();

} // namespace vexis

#endif
