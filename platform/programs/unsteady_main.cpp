// unsteady.exe: the stand-in unsteady computation program.
#include "model/program_version_note.h"
#include "platform/programs/standin_program.h"

FLUMO_VERSION_NOTE(7, 1, 0, 1);

int main(int argc, char** argv) {
    return standin::run_program(standin::program_kind::unsteady, argc, argv);
}
