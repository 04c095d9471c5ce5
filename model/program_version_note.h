// The version note that the package's programs carry: an ELF note section
// ".note.flumo.version" holding the four 16-bit parts of the program's file
// version, most significant first. Usable from C and C++.
#pragma once

#define FLUMO_VERSION_NOTE_SECTION ".note.flumo.version"
#define FLUMO_VERSION_NOTE_NAME "FLUMO"
#define FLUMO_VERSION_NOTE_TYPE 1

// Emits the note into the program that compiles it, e.g.
//   FLUMO_VERSION_NOTE(7, 1, 0, 42)
// at file scope of one source file of the program.
#define FLUMO_VERSION_NOTE(major, minor, patch, build)                                             \
    __attribute__((used, section(FLUMO_VERSION_NOTE_SECTION), aligned(4))) static const struct {   \
        unsigned int name_size;                                                                    \
        unsigned int desc_size;                                                                    \
        unsigned int type;                                                                         \
        char name[8];                                                                              \
        unsigned short parts[4];                                                                   \
    } flumo_version_note = {sizeof(FLUMO_VERSION_NOTE_NAME),                                       \
                            8,                                                                     \
                            FLUMO_VERSION_NOTE_TYPE,                                               \
                            FLUMO_VERSION_NOTE_NAME,                                               \
                            {(major), (minor), (patch), (build)}}
