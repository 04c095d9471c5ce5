// A case that another process holds or replaces while a model works on it:
// an open waits for another's save and refuses a file kept busy for too
// long, and a save after the file was replaced by a rename is refused as a
// second writer's, again and again, leaving the other's file alone.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "model/flumo_model.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/small_network.h"

namespace fs = std::filesystem;

namespace {

const std::string bin = FLUMO_SAMPLE_BIN;
const char* const changed_text = "was changed by another writer";

std::string refusal_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        return failure.what() + std::string(" ");
    }
    return "";
}

std::vector<std::string> component_names(const std::string& case_path) {
    flumo_model model(case_path, bin);
    return model.get_all_components_str();
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A child process that waits for a byte on `go`, does its work and ends
// with its result as exit code. Made before the parent opens any case, so
// that the child shares no open file with it.
class child_process {
  public:
    explicit child_process(const std::function<int(int ready)>& work) {
        int go_pipe[2];
        int ready_pipe[2];
        if (pipe(go_pipe) != 0 || pipe(ready_pipe) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(go_pipe[1]);
            close(ready_pipe[0]);
            char byte = 0;
            int code = 9;
            if (read(go_pipe[0], &byte, 1) == 1) {
                code = work(ready_pipe[1]);
            }
            _exit(code);
        }
        close(go_pipe[0]);
        close(ready_pipe[1]);
        go = go_pipe[1];
        ready = ready_pipe[0];
    }
    ~child_process() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            finish();
        }
        close(go);
        close(ready);
    }
    void start() {
        const char byte = 'g';
        ASSERT_EQ(write(go, &byte, 1), 1);
    }
    // Waits for the byte the child writes to `ready`; false when it ended
    // without.
    bool wait_until_ready() {
        char byte = 0;
        return read(ready, &byte, 1) == 1;
    }
    int finish() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid = -1;
    int go = -1;
    int ready = -1;
};

void tell_ready(int ready) {
    const char byte = 'r';
    if (write(ready, &byte, 1) != 1) {
        _exit(8);
    }
}

class second_process_test : public ::testing::Test {
  protected:
    std::string saved_case(const std::string& name) {
        const std::string path = (scratch.path() / name).string();
        flumo_model model(path, bin);
        build_and_save_small_network(model);
        return path;
    }

    scratch_directory scratch{"second_process"};
};

TEST_F(second_process_test, an_open_waits_for_another_process_and_refuses_a_file_kept_busy) {
    struct busy_case {
        const char* name;
        // How long the other process holds the case locked, in seconds;
        // longer than any open waits when 0: until it is ended.
        unsigned hold_seconds;
        bool opens;
    };
    const busy_case cases[] = {
        {"held for longer than a moment", 3, true},
        {"held for longer than an open waits", 0, false},
    };
    for (const busy_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = saved_case("busy" + std::to_string(&c - cases) + ".hyi");
        const auto names = component_names(path);
        // The other process holds the file as a save does while it commits:
        // no one reads it meanwhile.
        child_process other([&](int ready) {
            sqlite3* db = nullptr;
            if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
                return 1;
            }
            tell_ready(ready);
            sleep(c.hold_seconds == 0 ? 600 : c.hold_seconds);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return 0;
        });
        other.start();
        ASSERT_TRUE(other.wait_until_ready());
        std::vector<std::string> opened;
        const std::string refused = refusal_of([&] {
            flumo_model model(path, bin);
            opened = model.get_all_components_str();
        });
        if (c.opens) {
            EXPECT_EQ(refused, "");
            EXPECT_EQ(opened, names);
            EXPECT_EQ(other.finish(), 0);
        } else {
            EXPECT_NE(refused.find("busy"), std::string::npos) << refused;
            EXPECT_NE(refused.find(path), std::string::npos) << refused;
            EXPECT_EQ(refused.find("not a valid"), std::string::npos) << refused;
        }
    }
}

TEST_F(second_process_test, a_save_after_another_process_replaced_the_case_is_refused) {
    const std::string path = saved_case("replaced.hyi");
    const std::string rebuilt = (scratch.path() / "rebuilt.hyi").string();
    // The other process builds the case anew beside it and renames it over
    // the case, as an upgrade does.
    child_process other([&](int) {
        try {
            fs::copy_file(path, rebuilt);
            flumo_model model(rebuilt, bin);
            model.add_component("Pipe", {0, 8}, "Theirs");
            model.save_model_input();
            model.close();
            fs::rename(rebuilt, path);
        } catch (...) {
            return 1;
        }
        return 0;
    });
    flumo_model mine(path, bin);
    mine.add_component("Pipe", {0, 9}, "Mine");
    other.start();
    ASSERT_EQ(other.finish(), 0);

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const std::string refused = refusal_of([&] { mine.save_model_input(); });
        EXPECT_NE(refused.find(changed_text), std::string::npos) << refused;
        EXPECT_NE(refused.find(path), std::string::npos) << refused;
    }
    const auto names = component_names(path);
    EXPECT_TRUE(holds(names, "Pipe Theirs"));
    EXPECT_FALSE(holds(names, "Pipe Mine"));
    // Opened again, the case takes the change.
    mine.initialize(path);
    mine.add_component("Pipe", {0, 7}, "Again");
    mine.save_model_input();
    EXPECT_TRUE(holds(component_names(path), "Pipe Again"));
}

} // namespace
