#include "saving/case_backup_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "model/case_file_paths.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t dot_and_extension = 4;
const std::string old_version_suffix = "_old_version";

bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string upper_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string stem_of(const std::string& file) {
    return file.size() < dot_and_extension ? std::string()
                                           : file.substr(0, file.size() - dot_and_extension);
}

std::string extension_of(const std::string& file) {
    return file.size() < dot_and_extension - 1 ? file
                                               : file.substr(file.size() - (dot_and_extension - 1));
}

// The output and "hyx" files of the case that exist, in lower and in upper
// case; with the case path as given first when asked.
std::vector<std::string> existing_case_files(const std::string& case_path, bool with_input) {
    std::vector<std::string> files;
    auto add = [&files](const std::string& file) {
        if (exists(file) && std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(file);
        }
    };
    if (with_input) {
        add(case_path);
    }
    for (const std::string extension : {"hyo", "hyx"}) {
        add(case_file_with_extension(case_path, extension));
        add(case_file_with_extension(case_path, upper_case(extension)));
    }
    return files;
}

std::string numbered_suffix(int number) {
    return number == 0 ? old_version_suffix : old_version_suffix + "_" + std::to_string(number);
}

// The first suffix under which no file of the set has a backup yet, so that
// the copies of one upgrade stand together and none replaces an earlier one.
std::string free_backup_suffix(const std::vector<std::string>& files) {
    for (int number = 0;; ++number) {
        const std::string suffix = numbered_suffix(number);
        const bool taken = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
            return exists(backup_name(file, suffix));
        });
        if (!taken) {
            return suffix;
        }
    }
}

// Whether the copy exists and has the size of its source.
bool is_whole_copy(const std::string& source, const std::string& copy) {
    std::error_code error;
    const auto source_size = fs::file_size(source, error);
    if (error) {
        return false;
    }
    const auto copy_size = fs::file_size(copy, error);
    return !error && copy_size == source_size;
}

// Copies the file under the backup's suffix; a failure removes every copy of
// the backup and throws.
void back_up_file(case_backup& backup, const std::string& file) {
    const std::string copy = backup_name(file, backup.suffix);
    std::string failure;
    try {
        // Refuses a file already there: no earlier backup is replaced.
        fs::copy_file(file, copy, fs::copy_options::none);
        backup.copies.emplace_back(file, copy);
        if (!is_whole_copy(file, copy)) {
            failure = "the copy does not have the size of its source";
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty()) {
        remove_backup(backup);
        throw std::string("Backup " + copy + " of " + file +
                          " failed, the case is unchanged: " + failure);
    }
}

} // namespace

std::string backup_name(const std::string& file, const std::string& suffix) {
    return stem_of(file) + suffix + "." + extension_of(file);
}

case_backup back_up_case_outputs(const std::string& case_path) {
    case_backup backup;
    backup.suffix = free_backup_suffix(existing_case_files(case_path, true));
    for (const std::string& file : existing_case_files(case_path, false)) {
        back_up_file(backup, file);
    }
    return backup;
}

void back_up_case_input(case_backup& backup, const std::string& case_path) {
    std::vector<std::pair<std::string, std::string>> restorable;
    for (auto& [source, copy] : backup.copies) {
        if (exists(source)) {
            restorable.emplace_back(source, copy);
        } else {
            backup.kept.push_back(copy);
        }
    }
    backup.copies = std::move(restorable);
    back_up_file(backup, case_path);
    backup.case_copy = backup_name(case_path, backup.suffix);
}

void remove_backup(const case_backup& backup) {
    std::error_code ignored;
    for (const auto& [source, copy] : backup.copies) {
        fs::remove(copy, ignored);
    }
    for (const std::string& copy : backup.kept) {
        fs::remove(copy, ignored);
    }
}

void restore_from_backup(const case_backup& backup) {
    for (const auto& [source, copy] : backup.copies) {
        fs::copy_file(copy, source, fs::copy_options::overwrite_existing);
        if (!is_whole_copy(copy, source)) {
            throw std::runtime_error(source + " could not be restored from " + copy);
        }
    }
}

namespace {

std::string work_path_of(const std::string& stem, const std::string& suffix, int number) {
    return stem + suffix + (number == 0 ? std::string() : "_" + std::to_string(number)) + ".hyi";
}

std::string directory_of(const std::string& path) {
    const std::size_t separator = path.rfind('/');
    if (separator == std::string::npos) {
        return ".";
    }
    return separator == 0 ? std::string("/") : path.substr(0, separator);
}

// Whether the file name is "<stem name><suffix>[_N].<hyi|hyo|hyx>", the name
// of a work file of the case or of its output or "hyx" file.
bool is_work_file_name(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix)) {
        return false;
    }
    std::string rest = name.substr(prefix.size());
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string extension = rest.substr(dot + 1);
    if (extension != "hyi" && extension != "hyo" && extension != "hyx") {
        return false;
    }
    rest.erase(dot);
    if (rest.empty()) {
        return true;
    }
    return rest.size() > 1 && rest.front() == '_' &&
           std::all_of(rest.begin() + 1, rest.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

void remove_work_files(const std::string& case_path, const std::string& suffix) {
    const std::string prefix = fs::path(stem_of(case_path)).filename().string() + suffix;
    std::error_code error;
    std::vector<fs::path> stale;
    fs::directory_iterator entries(directory_of(case_path), error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (is_work_file_name(entries->path().filename().string(), prefix)) {
            stale.push_back(entries->path());
        }
    }
    for (const fs::path& file : stale) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

} // namespace

upgrade_work_area::upgrade_work_area(const std::string& case_path, const std::string& suffix) {
    directory = ::open(directory_of(case_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        if (::flock(directory, LOCK_EX | LOCK_NB) == 0) {
            // No other upgrade is under way here: what work files there are
            // belong to none.
            remove_work_files(case_path, suffix);
        }
        // Only another upgrade's clearing holds the directory alone, and
        // that only for a moment.
        while (::flock(directory, LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    const std::string stem = stem_of(case_path);
    for (int number = 0;; ++number) {
        path = work_path_of(stem, suffix, number);
        if (!exists(path) && !exists(case_file_with_extension(path, "hyo"))) {
            return;
        }
    }
}

upgrade_work_area::~upgrade_work_area() {
    if (directory >= 0) {
        ::close(directory);
    }
}
