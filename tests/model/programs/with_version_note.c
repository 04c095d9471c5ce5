/* A program that carries the version note 7.1.0.42. */
#include "model/program_version_note.h"

FLUMO_VERSION_NOTE(7, 1, 0, 42);

int main(void) {
    return 0;
}
