/* A program whose version note holds three parts instead of four. */
#include "model/program_version_note.h"

__attribute__((used, section(FLUMO_VERSION_NOTE_SECTION), aligned(4))) static const struct {
    unsigned int name_size;
    unsigned int desc_size;
    unsigned int type;
    char name[8];
    unsigned short parts[4];
} short_note = {sizeof(FLUMO_VERSION_NOTE_NAME),
                6,
                FLUMO_VERSION_NOTE_TYPE,
                FLUMO_VERSION_NOTE_NAME,
                {1, 2, 3, 0}};

int main(void) {
    return 0;
}
