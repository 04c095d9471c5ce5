// The body of the stand-in computation programs steady.exe and unsteady.exe.
//
// Arguments: the case input file, the output file, the bin directory twice,
// and the case name. The program reads the case through the container
// library, sets STATUS/Status_unsteady in it (1, or 0 when its messages hold
// one of class 'E' or 'T'), and writes the output file (standin_results.h)
// with both message groups: the steady program's messages in STEADY_MESSAGE,
// the unsteady program's in UNSTEADY_MESSAGE (the unsteady program writes
// the steady messages again, as the steady program would). The control file
// beside the case (standin_controls.h) makes it fail in the ways tests need.
//
// Exit codes: 0 on success; 2 for wrong arguments, an unreadable case or
// control file, or a failed write; any code a control file asks for.
#pragma once

#include "platform/programs/standin_controls.h"

namespace standin {

int run_program(program_kind kind, int argc, char** argv);

} // namespace standin
