// Reads the file version of a program from its ELF version note.
#pragma once

#include <string>

// Result codes of read_program_version.
enum program_version_result {
    program_version_found = 0,
    program_version_no_note = 1,    // not an ELF file, or no version note in it
    program_version_unreadable = 2, // the file cannot be opened or its headers are cut short
    program_version_malformed = 3,  // the note section exists but does not hold a version
};

// On success sets version_text to "a.b.c.d" and returns program_version_found;
// otherwise returns the failure's code and leaves version_text unchanged.
program_version_result read_program_version(const std::string& path, std::string& version_text);
