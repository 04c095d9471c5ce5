// The storage layer that every connection opens its files through: the
// system's own file layer, and a bound on the room the files may take, which
// tests set to see writers meet a full disk (vexis_testing.h). Without a
// bound it only passes each call on.
#include "vexis_storage_room.h"

#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

#include "vexis_testing.h"

namespace vexis {

namespace {

constexpr const char* layer_name = "vexis-room";

// Guards room. A write keeps it locked from reading the file's size until the bytes are written,
// so two connections growing files at once cannot both spend the same room. It isn't recursive, so
// give_back must be called without holding it.
std::mutex room_mutex;
// Bytes the files may still grow by; negative: no bound.
long long room = -1;

// Null until register_layer succeeds. The layer_ functions use it unchecked, since SQLite can call
// them only once the layer is registered. SQLite keeps pointers to layer, and open files to
// file_methods, so both need static storage.
sqlite3_vfs* system_layer = nullptr;
sqlite3_vfs layer;
sqlite3_io_methods file_methods;

// The layer's file: the system layer's file follows it in the same memory.
struct room_file {
    // Must stay the first member: SQLite hands over a sqlite3_file pointer, and the casts to
    // room_file rely on the two addresses being the same.
    sqlite3_file base;
};

// Steps over exactly one room_file to reach the system layer's file. This matches the memory that
// szOsFile asks SQLite for in register_layer; anything added to room_file moves both together.
sqlite3_file* inner(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<room_file*>(file) + 1);
}

const sqlite3_io_methods& inner_methods(sqlite3_file* file) {
    return *inner(file)->pMethods;
}

// Bytes freed while no bound is set are not credited, and a zero or negative count, as from a
// truncation that lengthens a file, leaves the room as it is.
void give_back(long long bytes) {
    std::lock_guard<std::mutex> lock(room_mutex);
    if (room >= 0 && bytes > 0) {
        room += bytes;
    }
}

int file_close(sqlite3_file* file) {
    return inner_methods(file).xClose(inner(file));
}

int file_read(sqlite3_file* file, void* into, int bytes, sqlite3_int64 offset) {
    return inner_methods(file).xRead(inner(file), into, bytes, offset);
}

int file_write(sqlite3_file* file, const void* from, int bytes, sqlite3_int64 offset) {
    std::lock_guard<std::mutex> lock(room_mutex);
    if (room >= 0) {
        sqlite3_int64 size = 0;
        const int rc = inner_methods(file).xFileSize(inner(file), &size);
        if (rc != SQLITE_OK) {
            return rc;
        }
        // Only bytes past the present end count. With a file of 4096 bytes, writing 4096 at offset
        // 4096 grows it by 4096, while writing them at offset 0 gives 0 and passes even with no
        // room left. A write that ends inside the file gives a negative growth.
        const long long growth = offset + bytes - size;
        // The write is refused whole, before the system layer sees it, so the file keeps its bytes
        // and the room its count.
        if (growth > room) {
            return SQLITE_FULL;
        }
        if (growth > 0) {
            room -= growth;
        }
    }
    return inner_methods(file).xWrite(inner(file), from, bytes, offset);
}

int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
    // The old size has to be read before the cut. Where it can't be, before equals size and
    // nothing is given back, so the room is never credited with a guess. Cutting 12288 bytes to
    // 4096 gives back 8192.
    sqlite3_int64 before = 0;
    if (inner_methods(file).xFileSize(inner(file), &before) != SQLITE_OK) {
        before = size;
    }
    const int rc = inner_methods(file).xTruncate(inner(file), size);
    if (rc == SQLITE_OK) {
        give_back(before - size);
    }
    return rc;
}

int file_sync(sqlite3_file* file, int flags) {
    return inner_methods(file).xSync(inner(file), flags);
}

int file_size(sqlite3_file* file, sqlite3_int64* size) {
    return inner_methods(file).xFileSize(inner(file), size);
}

int file_lock(sqlite3_file* file, int level) {
    return inner_methods(file).xLock(inner(file), level);
}

int file_unlock(sqlite3_file* file, int level) {
    return inner_methods(file).xUnlock(inner(file), level);
}

int file_check_reserved_lock(sqlite3_file* file, int* reserved) {
    return inner_methods(file).xCheckReservedLock(inner(file), reserved);
}

int file_control(sqlite3_file* file, int op, void* argument) {
    return inner_methods(file).xFileControl(inner(file), op, argument);
}

int file_sector_size(sqlite3_file* file) {
    return inner_methods(file).xSectorSize(inner(file));
}

int file_device_characteristics(sqlite3_file* file) {
    return inner_methods(file).xDeviceCharacteristics(inner(file));
}

// file_methods declares version 3 for every file, so SQLite may call the shared-memory and mapping
// functions even where the system's file has an older method table. Such a table ends before these
// members, hence the version check ahead of each call. Shared memory isn't counted against the
// room.
int file_shm_map(sqlite3_file* file, int region, int bytes, int extend, void volatile** mapped) {
    if (inner_methods(file).iVersion < 2) {
        return SQLITE_IOERR;
    }
    return inner_methods(file).xShmMap(inner(file), region, bytes, extend, mapped);
}

int file_shm_lock(sqlite3_file* file, int offset, int count, int flags) {
    if (inner_methods(file).iVersion < 2) {
        return SQLITE_IOERR;
    }
    return inner_methods(file).xShmLock(inner(file), offset, count, flags);
}

void file_shm_barrier(sqlite3_file* file) {
    if (inner_methods(file).iVersion >= 2) {
        inner_methods(file).xShmBarrier(inner(file));
    }
}

// Succeeds on an older table, because file_shm_map can't have mapped anything there.
int file_shm_unmap(sqlite3_file* file, int remove) {
    if (inner_methods(file).iVersion < 2) {
        return SQLITE_OK;
    }
    return inner_methods(file).xShmUnmap(inner(file), remove);
}

int file_fetch(sqlite3_file* file, sqlite3_int64 offset, int bytes, void** mapped) {
    if (inner_methods(file).iVersion < 3) {
        *mapped = nullptr;
        // A null mapping with SQLITE_OK tells SQLite that the page isn't mapped, and it reads the
        // page through xRead instead.
        return SQLITE_OK;
    }
    return inner_methods(file).xFetch(inner(file), offset, bytes, mapped);
}

int file_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* mapped) {
    if (inner_methods(file).iVersion < 3) {
        return SQLITE_OK;
    }
    return inner_methods(file).xUnfetch(inner(file), offset, mapped);
}

// SQLite calls xClose on a file exactly when its pMethods is set, even after a failed open. It is
// therefore cleared first and set only if the system layer set its own; otherwise that file would
// leak, or one never made would be closed.
int layer_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    sqlite3_file* system_file = inner(file);
    file->pMethods = nullptr;
    const int rc = system_layer->xOpen(system_layer, name, system_file, flags, out_flags);
    // The file must be closed through this layer whenever the system layer
    // made it, opened or not.
    if (system_file->pMethods != nullptr) {
        file->pMethods = &file_methods;
    }
    return rc;
}

int layer_delete(sqlite3_vfs*, const char* name, int sync_directory) {
    struct stat info;
    // The size can't be asked for after the deletion. A file that stat can't find counts as 0
    // bytes, and a failed deletion gives nothing back.
    const long long size = stat(name, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    const int rc = system_layer->xDelete(system_layer, name, sync_directory);
    if (rc == SQLITE_OK) {
        give_back(size);
    }
    return rc;
}

int layer_access(sqlite3_vfs*, const char* name, int flags, int* result) {
    return system_layer->xAccess(system_layer, name, flags, result);
}

int layer_full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return system_layer->xFullPathname(system_layer, name, size, out);
}

void* layer_dl_open(sqlite3_vfs*, const char* name) {
    return system_layer->xDlOpen(system_layer, name);
}

void layer_dl_error(sqlite3_vfs*, int size, char* text) {
    system_layer->xDlError(system_layer, size, text);
}

void (*layer_dl_sym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return system_layer->xDlSym(system_layer, library, symbol);
}

void layer_dl_close(sqlite3_vfs*, void* library) {
    system_layer->xDlClose(system_layer, library);
}

int layer_randomness(sqlite3_vfs*, int size, char* out) {
    return system_layer->xRandomness(system_layer, size, out);
}

int layer_sleep(sqlite3_vfs*, int microseconds) {
    return system_layer->xSleep(system_layer, microseconds);
}

int layer_current_time(sqlite3_vfs*, double* now) {
    return system_layer->xCurrentTime(system_layer, now);
}

int layer_last_error(sqlite3_vfs*, int size, char* text) {
    return system_layer->xGetLastError(system_layer, size, text);
}

int layer_current_time_int64(sqlite3_vfs*, sqlite3_int64* now) {
    if (system_layer->iVersion >= 2 && system_layer->xCurrentTimeInt64 != nullptr) {
        return system_layer->xCurrentTimeInt64(system_layer, now);
    }
    // An older system layer has only the time as a fraction of days, while this call reports
    // milliseconds, 86400000 to the day: 2.5 days become 216000000.
    double days = 0;
    const int rc = system_layer->xCurrentTime(system_layer, &days);
    *now = static_cast<sqlite3_int64>(days * 86400000.0);
    return rc;
}

// Runs once, through storage_layer_name. The system layer must be found first, since the sizes
// below are taken from it; without one nothing is registered.
void register_layer() {
    system_layer = sqlite3_vfs_find(nullptr);
    if (system_layer == nullptr) {
        return;
    }
    file_methods = sqlite3_io_methods{};
    file_methods.iVersion = 3;
    file_methods.xClose = file_close;
    file_methods.xRead = file_read;
    file_methods.xWrite = file_write;
    file_methods.xTruncate = file_truncate;
    file_methods.xSync = file_sync;
    file_methods.xFileSize = file_size;
    file_methods.xLock = file_lock;
    file_methods.xUnlock = file_unlock;
    file_methods.xCheckReservedLock = file_check_reserved_lock;
    file_methods.xFileControl = file_control;
    file_methods.xSectorSize = file_sector_size;
    file_methods.xDeviceCharacteristics = file_device_characteristics;
    file_methods.xShmMap = file_shm_map;
    file_methods.xShmLock = file_shm_lock;
    file_methods.xShmBarrier = file_shm_barrier;
    file_methods.xShmUnmap = file_shm_unmap;
    file_methods.xFetch = file_fetch;
    file_methods.xUnfetch = file_unfetch;

    layer = sqlite3_vfs{};
    layer.iVersion = 2;
    // Room for both files in one block: if room_file takes 8 bytes and the system's file 120,
    // SQLite allocates 128 and inner finds the second at byte 8.
    layer.szOsFile = static_cast<int>(sizeof(room_file)) + system_layer->szOsFile;
    // Paths are written by the system layer into buffers that SQLite sizes from this value, so it
    // has to be the system's own limit.
    layer.mxPathname = system_layer->mxPathname;
    layer.zName = layer_name;
    layer.xOpen = layer_open;
    layer.xDelete = layer_delete;
    layer.xAccess = layer_access;
    layer.xFullPathname = layer_full_pathname;
    layer.xDlOpen = layer_dl_open;
    layer.xDlError = layer_dl_error;
    layer.xDlSym = layer_dl_sym;
    layer.xDlClose = layer_dl_close;
    layer.xRandomness = layer_randomness;
    layer.xSleep = layer_sleep;
    layer.xCurrentTime = layer_current_time;
    layer.xGetLastError = layer_last_error;
    layer.xCurrentTimeInt64 = layer_current_time_int64;
    // The 0 keeps the system's layer as the default, so only connections that ask for this layer
    // by name go through it. Clearing system_layer on failure is what makes storage_layer_name
    // return null.
    if (sqlite3_vfs_register(&layer, 0) != SQLITE_OK) {
        system_layer = nullptr;
    }
}

} // namespace

// Threads that call this together wait for the one registration, so system_layer is settled before
// it is read. A failed registration isn't tried again.
const char* storage_layer_name() {
    static std::once_flag registered;
    std::call_once(registered, register_layer);
    // Without its own layer the library still works, on the system's.
    return system_layer != nullptr ? layer_name : nullptr;
}

} // namespace vexis

// Replaces the remaining room rather than adding to it, and holds from the next write on, for
// files already open too. With 0 no file can grow, but writes within a file's present size still
// succeed.
extern "C" void Vextest_limit_room(long long bytes) {
    std::lock_guard<std::mutex> lock(vexis::room_mutex);
    vexis::room = bytes < 0 ? -1 : bytes;
}
