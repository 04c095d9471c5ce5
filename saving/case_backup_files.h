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

// Where a case can be built before it replaces the case: the first path
// "<case stem><suffix>[_N].hyi" whose input and output files do not exist.
// While it lives, the area holds the case's directory shared, as every
// upgrade under way does; one that finds no other holder there knows that
// the work files of the case were left by an upgrade that never ended (a
// process killed) and removes them first. Where the directory cannot be
// held, nothing is removed.
class upgrade_work_area {
  public:
    upgrade_work_area(const std::string& case_path, const std::string& suffix);
    ~upgrade_work_area();
    upgrade_work_area(const upgrade_work_area&) = delete;
    upgrade_work_area& operator=(const upgrade_work_area&) = delete;

    const std::string& work_path() const { return path; }

  private:
    int directory = -1;
    std::string path;
};
