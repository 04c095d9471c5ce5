// Backup copies of a case's file set, made before a case is rebuilt: the
// case input file itself and its output and "hyx" files, each copied next to
// it under an "_old_version" name. An earlier backup is never overwritten:
// the set takes the first free number instead. The output and "hyx" files
// are copied first, so that a save between the two steps (which deletes
// them) cannot take them from the backup.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct case_backup {
    // Each file of the set that exists, with the name of its copy: what a
    // failed rebuild puts back.
    std::vector<std::pair<std::string, std::string>> copies;
    // Copies of files that were gone by the time the case input file was
    // copied: backups only, never put back.
    std::vector<std::string> kept;
    // The suffix that the names of the set's copies share.
    std::string suffix;
    // The copy of the case input file.
    std::string case_copy;
};

// The backup name of a file of the case: the file name without its last four
// characters, the suffix, a dot and the file's own extension.
std::string backup_name(const std::string& file, const std::string& suffix);

// Copies the output and "hyx" files of the case under the first suffix that
// is free for the whole set, and checks that every copy exists with its
// source's size. A failed copy removes the copies made so far and throws a
// std::string that names the backup and says the case is unchanged.
case_backup back_up_case_outputs(const std::string& case_path);
// Copies the case input file under the backup's suffix, in the same way; on
// a failure every copy of the backup is removed. Output copies whose source
// is gone by now are kept as backups only.
void back_up_case_input(case_backup& backup, const std::string& case_path);

// Removes every copy of the backup; failures are ignored.
void remove_backup(const case_backup& backup);

// Copies every file of the backup back over its source.
void restore_from_backup(const case_backup& backup);

// The first path "<case stem><suffix>[_N].hyi" whose input and output files
// do not exist: where a case can be built before it replaces the case.
std::string free_work_path(const std::string& case_path, const std::string& suffix);
