// How many of this process's descriptors are open on the file at a path, as
// it is now and as a file deleted or replaced since it was opened; or only
// on such files that are gone.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

inline int descriptors_on(const std::string& path, bool gone_only = false) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path file = fs::path(path);
    const fs::path directory = fs::canonical(file.parent_path(), error);
    if (error) {
        return 0;
    }
    const std::string named = (directory / file.filename()).string();
    int count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (!error && ((!gone_only && target == named) || target == named + " (deleted)")) {
            ++count;
        }
    }
    return count;
}
