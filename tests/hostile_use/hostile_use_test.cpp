// A case used as a careless second user or a hostile file would: damaged
// case and output files, two writers on one case, and odd case paths. Every
// one ends in a clean refusal or lands whole; nothing is lost.
#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"
#include "model/flumo_model.h"
#include "tests/support/address_sanitizer.h"
#include "tests/support/child_within_time_limit.h"
#include "tests/support/group_names.h"
#include "tests/support/raw_sql.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/small_network.h"

namespace fs = std::filesystem;
namespace layout = case_layout;

namespace {

const std::string bin = FLUMO_SAMPLE_BIN;
const char* const changed_text = "was changed by another writer";

// Swaps the last three characters, so case.hyi gives case.hyo. The path must end in a three-letter
// extension.
std::string output_of(const std::string& case_path) {
    return case_path.substr(0, case_path.size() - 3) + "hyo";
}

// Like the two helpers after it, writes through vexis_file directly, with no flumo_model involved,
// so a test can store values for the model to meet at its next open. The cell is given as both
// first and last of the range, so one cell changes.
void write_text(const std::string& path, const layout::group_def& group,
                const layout::element_def& element, int cell, const std::string& text) {
    vexis_file file(path);
    file.open('u');
    file.write_string_elements(std::string(group.name), std::string(element.name), cell, cell, 1, 0,
                               {text});
    file.close();
}

void write_int(const std::string& path, const std::string& group, const std::string& element,
               int cell, int value) {
    vexis_file file(path);
    file.open('u');
    file.write_int_elements(group, element, cell, cell, 1, {value});
    file.close();
}

void write_attribute(const std::string& path, const std::string& group,
                     const std::string& attribute, int value) {
    vexis_file file(path);
    file.open('u');
    file.set_int_attribute(group, attribute, value);
    file.close();
}

// The keys of the case's physical components, as a fresh model reads them.
std::vector<std::string> component_names(const std::string& case_path) {
    // Built anew on each call, so the result shows what has landed in the file and not what a live
    // model still holds in memory.
    flumo_model model(case_path, bin);
    return model.get_all_components_str();
}

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class hostile_use_test : public ::testing::Test {
  protected:
    // A saved case of two pipes, a controller and a sensor on a signal
    // line; with its steady output when asked.
    std::string saved_case(const std::string& name, bool with_output) {
        const std::string path = (scratch.path() / name).string();
        {
            // The block ends the model's life before the path is returned, so the tests damage or
            // reopen a case that this model no longer holds.
            flumo_model model(path, bin);
            model.new_flumo_case(path);
            build_and_save_small_network(model);
            if (with_output) {
                model.run_steady();
            }
        }
        return path;
    }

    scratch_directory scratch{"hostile_use"};
};

// Runs `body` in a child process whose address space is limited to 1 GiB;
// returns its exit status: 0 when body returned true.
int in_limited_child(const std::function<bool()>& body) {
    // Forking keeps the limit, and any crash, in the child; the parent reads the outcome from the
    // status alone. An exception from body leaves passed false and gives exit status 1.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        setrlimit(RLIMIT_AS, &limit);
        bool passed = false;
        try {
            passed = body();
        } catch (...) {
        }
        // _exit runs neither the parent's exit handlers nor static destructors in the child, but
        // it also flushes no streams, so std::cout is flushed by hand first.
        std::cout << std::flush;
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The text of what the call threw, or "" when it returned.
std::string refusal_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& failure) {
        // The added space keeps the result non-empty even when the exception's own text is empty,
        // so "" means only that nothing was thrown. Exceptions of other types pass through to the
        // caller.
        return failure.what() + std::string(" ");
    } catch (const std::string& failure) {
        return failure + " ";
    }
    return "";
}

// The damage is done in the parent, without the limit; only the reading runs in the limited child.
// Exit status 0 means the refusal, or its absence, was the expected one.
TEST_F(hostile_use_test, damaged_files_end_in_a_clean_refusal_within_an_address_space_limit) {
    if (under_address_sanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    }
    struct damage_case {
        const char* name;
        bool with_output;
        std::function<void(const std::string& case_path)> damage;
        // What the refusal names (nothing: the damage costs nothing and is
        // not refused), and the call after the open that meets it (none
        // when the open refuses).
        std::vector<std::string> named;
        std::function<void(flumo_model&)> then;
    };
    const auto& components = layout::groups::h_components;
    const auto& lines = layout::groups::signal_lines;
    const damage_case cases[] = {
        {"a component group that claims 16,000,000 cells",
         false,
         [](const std::string& path) {
             // Raises only the recorded extent: no cells are added, so the file stays small while
             // its claim is huge.
             run_sql(path, "UPDATE vexis_group SET max_index=16000000 WHERE name='H_COMPONENTS'");
         },
         {"H_COMPONENTS", "16000000"},
         nullptr},
        {"a pipe of 2147483647 elements",
         false,
         [&](const std::string& path) {
             write_int(path, std::string(components.name),
                       std::string(layout::elements::n_elements.name), 1, INT_MAX);
         },
         {"H_COMPONENTS", "2147483647"},
         nullptr},
        {"a signal line key of a control component's letter",
         false,
         [&](const std::string& path) {
             write_text(path, lines, *lines.key_element, 1, "C0000010");
         },
         {"Cell 1 of SIGNAL_LINES", "C0000010"},
         nullptr},
        {"a component key of a control component's letter",
         false,
         [&](const std::string& path) {
             write_text(path, components, *components.key_element, 1, "C0000010");
         },
         {"Cell 1 of H_COMPONENTS", "C0000010"},
         nullptr},
        {"an output of 2147483647 time steps",
         true,
         [](const std::string& path) {
             write_attribute(output_of(path), "OUTPUT_TIME", "N_timesteps", INT_MAX);
         },
         {"OUTPUT_TIME", "N_timesteps", "2147483647"},
         [](flumo_model& model) { model.reload_output(); }},
        {"an output whose time axis claims 16,000,000 steps",
         true,
         [](const std::string& path) {
             // The group's extent and the attribute are raised together so that they agree; the
             // case before changes the attribute alone. The refusal expected here is about times
             // that do not rise.
             run_sql(output_of(path),
                     "UPDATE vexis_group SET max_index=16000000 WHERE name='OUTPUT_TIME'");
             write_attribute(output_of(path), "OUTPUT_TIME", "N_timesteps", 16000000);
         },
         {"OUTPUT_TIME", "16000000", "do not rise"},
         [](flumo_model& model) { model.reload_output(); }},
        {"an output whose messages claim 16,000,000 cells",
         true,
         [](const std::string& path) {
             // The one case with no refusal: named is empty, so reload_output must return normally
             // within the limit.
             run_sql(output_of(path),
                     "UPDATE vexis_group SET max_index=16000000 WHERE name='STEADY_MESSAGE'");
         },
         {},
         [](flumo_model& model) { model.reload_output(); }},
        {"an output whose values claim 5,000,000 rows",
         true,
         [](const std::string& path) {
             // The names are collected and the file closed first, because write_attribute opens
             // the same file for update once for each group.
             vexis_file file(output_of(path));
             file.open('r');
             const std::vector<std::string> groups = group_names(file);
             file.close();
             for (const std::string& group : groups) {
                 if (group.starts_with("OUTP_")) {
                     write_attribute(output_of(path), group, "N_values", 5000000);
                 }
             }
         },
         {"N_values", "5000000"},
         [](flumo_model& model) { model.reload_output(); }},
        {"an empty output file",
         true,
         [](const std::string& path) { std::ofstream(output_of(path), std::ios::trunc); },
         {"could not be read", "vexis_format"},
         [](flumo_model& model) { model.reload_output(); }},
        {"an output cut in half",
         true,
         [](const std::string& path) {
             fs::resize_file(output_of(path), fs::file_size(output_of(path)) / 2);
         },
         {"could not be read", "malformed"},
         [](flumo_model& model) { model.reload_output(); }},
        {"an output without its time axis",
         true,
         [](const std::string& path) {
             run_sql(output_of(path), "UPDATE vexis_group SET name='NOT_TIME' WHERE "
                                      "name='OUTPUT_TIME'");
         },
         {"could not be read", "OUTPUT_TIME"},
         [](flumo_model& model) { model.reload_output(); }},
    };
    int made = 0;
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            saved_case("damaged" + std::to_string(++made) + ".hyi", c.with_output);
        c.damage(path);
        const int status = in_limited_child([&] {
            std::string text;
            if (!c.then) {
                // With no later call the open itself must refuse, so the constructor runs inside
                // refusal_of.
                text = refusal_of([&] { flumo_model model(path, bin); });
            } else {
                // Here the constructor runs outside refusal_of: a damaged output must not stop the
                // case from opening, and a throw would end the child with status 1.
                flumo_model model(path, bin);
                text = refusal_of([&] { c.then(model); });
            }
            // Starts true only when a refusal came exactly where one was expected; the loop then
            // demands every part of named in the text. For {"OUTPUT_TIME", "16000000", "do not
            // rise"} one absent part is enough to fail.
            bool named = text.empty() == c.named.empty();
            for (const std::string& part : c.named) {
                named = named && text.find(part) != std::string::npos;
            }
            if (!named) {
                // Printed in the child, since the text does not cross to the parent, which sees
                // only the exit status.
                std::cerr << "refused with: '" << text << "'\n";
            }
            return named;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

TEST_F(hostile_use_test, a_damaged_output_is_reported_once_and_the_case_opens_without_it) {
    const std::string path = saved_case("partial.hyi", true);
    run_sql(output_of(path), "UPDATE vexis_group SET name='NOT_TIME' WHERE name='OUTPUT_TIME'");
    // Capture starts before the constructor because the report is printed while the case opens.
    testing::internal::CaptureStdout();
    flumo_model model(path, bin);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(output_of(path)), std::string::npos) << printed;
    EXPECT_NE(printed.find("OUTPUT_TIME"), std::string::npos) << printed;
    // The first newline must be the last character, so exactly one line was printed: for two
    // letters and a newline both sides are 2.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << printed;
    // The output is there: the refusal says it could not be read, and why.
    const std::string refused = refusal_of([&] { model.reload_output(); });
    EXPECT_NE(refused.find("Flumo output file " + output_of(path) + " could not be read ("),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("OUTPUT_TIME"), std::string::npos) << refused;
    // The case itself is intact: it saves, and a new run gives an output
    // that reads.
    model.add_component("Pipe", {20.0f, 0.0f}, "Third");
    model.save_model_input();
    model.run_steady();
    EXPECT_EQ(refusal_of([&] { model.reload_output(); }), "");
}

TEST_F(hostile_use_test, two_models_on_one_case_land_or_refuse_and_lose_nothing) {
    struct writers_case {
        const char* name;
        // What the first model does and saves, then what the second does.
        std::function<void(flumo_model&)> first;
        std::function<void(flumo_model&)> second;
        const char* kept;    // a component the case holds in the end
        const char* missing; // one it does not
    };
    const writers_case cases[] = {
        {"both add a pipe",
         [](flumo_model& m) {
             m.add_component("Pipe", {0, 9}, "A");
         },
         [](flumo_model& m) {
             m.add_component("Pipe", {0, 8}, "B");
         },
         "Pipe A", "Pipe B"},
        {"one deletes the pipe the other renames",
         [](flumo_model& m) { m.delete_component(m.get_component("Pipe Second")); },
         [](flumo_model& m) { m.change_component_name(m.get_component("Pipe Second"), "Q"); },
         "Pipe First", "Pipe Q"},
    };
    for (const writers_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = saved_case("shared.hyi", false);
        // Read before either model changes the case; it is the list that nothing may vanish from
        // later, apart from the deleted pipe.
        const auto before = component_names(path);
        // Both models must load the case before either saves; otherwise the second would start
        // from the first one's changes and have nothing to be refused for.
        flumo_model first(path, bin);
        flumo_model second(path, bin);
        c.first(first);
        first.save_model_input();
        c.second(second);
        const std::string refused = refusal_of([&] { second.save_model_input(); });
        EXPECT_NE(refused.find(changed_text), std::string::npos) << refused;
        EXPECT_NE(refused.find(path), std::string::npos) << refused;
        // The refused model's own next save is refused too; the first model
        // saves on and on.
        EXPECT_NE(refusal_of([&] { second.save_model_input(); }).find(changed_text),
                  std::string::npos);
        // A refusal here would throw out of the test, so these two saves also check that a model's
        // own earlier save does not count as another writer's change.
        first.add_component("Pipe", {0, 7}, "C");
        first.save_model_input();
        first.save_model_input();
        const auto after = component_names(path);
        EXPECT_TRUE(holds(after, c.kept));
        EXPECT_TRUE(holds(after, "Pipe C"));
        EXPECT_FALSE(holds(after, c.missing));
        // Pipe Second is exempt because the second case has the first model delete it.
        for (const std::string& name : before) {
            EXPECT_TRUE(holds(after, name) || name == "Pipe Second") << name;
        }
    }
}

// Each round lets two child processes load the same case, add one pipe each and save at the same
// moment; exactly one save may land. A gate made from a pipe lines them up, and the exit codes
// tell the parent how each save ended.
TEST_F(hostile_use_test, two_processes_saving_at_once_land_or_refuse_and_lose_nothing) {
    const std::string path = saved_case("raced.hyi", false);
    const std::size_t at_start = component_names(path).size();
    std::size_t landed = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int go[2];
        // Nothing is ever written to this pipe. A read on it blocks until every copy of the write
        // end is closed and then returns 0, which releases both children together.
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int writer = 0; writer < 2; ++writer) {
            const std::string name = "R" + std::to_string(round) + "W" + std::to_string(writer);
            const pid_t child = fork();
            if (child == 0) {
                int code = 1;
                try {
                    flumo_model model(path, bin);
                    model.add_component("Pipe", {float(round), float(writer)}, name);
                    // Each child must close its inherited write end, or its own read would never
                    // see the end of the pipe.
                    close(go[1]);
                    char byte;
                    // Both models hold the case before either saves.
                    (void)read(go[0], &byte, 1);
                    const std::string refused = refusal_of([&] { model.save_model_input(); });
                    // 0 for a save that landed, 3 for a refusal over the other writer's change, 2
                    // for any other refusal; the parent accepts 0 and 3.
                    code = refused.empty()                                   ? 0
                           : refused.find(changed_text) != std::string::npos ? 3
                                                                             : 2;
                } catch (...) {
                }
                // _exit keeps the child from returning into the test runner and running the rest
                // of the tests.
                _exit(code);
            }
            children.push_back(child);
        }
        // The order does not rest on this pause: after the parent closes its copy, the reads still
        // wait until both children have loaded the case and closed theirs.
        usleep(300000);
        close(go[0]);
        close(go[1]);
        int saved = 0;
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3)
                << "exit " << WEXITSTATUS(status);
            saved += WEXITSTATUS(status) == 0 ? 1 : 0;
        }
        EXPECT_EQ(saved, 1);
        landed += static_cast<std::size_t>(saved);
        // Counts what is in the file, not only what the children report: four rounds must end with
        // at_start + 4 components, one more after each round.
        EXPECT_EQ(component_names(path).size(), at_start + landed);
    }
}

TEST_F(hostile_use_test, a_linked_case_path_opens_for_update_and_a_read_only_file_is_refused) {
    const std::string target = saved_case("target.hyi", false);
    const std::string link = (scratch.path() / "link.hyi").string();
    fs::create_symlink(target, link);
    {
        flumo_model model(link, bin);
        model.add_component("Pipe", {0, 5}, "L");
        model.save_model_input();
    }
    // A save that replaced the path with a new file would leave a plain file here and the target
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(holds(component_names(target), "Pipe L"));

    // A header that leaves the file readable only.
    std::fstream header(target, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 18 of an SQLite header is the write version. A value of 3 there, with the read version
    // in byte 19 left alone, makes SQLite treat the database as read-only; the file permissions
    // stay as they were.
    header.seekp(18);
    header.put('\x03');
    header.close();
    const std::string refused = refusal_of([&] { flumo_model model(target, bin); });
    EXPECT_NE(refused.find("can only be read"), std::string::npos) << refused;
    EXPECT_NE(refused.find(target), std::string::npos) << refused;
}

// A FIFO, a device or a directory where the library reads a file is refused
// at once with a text that says what the path names. Each read runs in a
// child with a time limit: a FIFO would block it for good.
TEST_F(hostile_use_test, a_path_that_names_no_regular_file_is_refused_in_time) {
    // Saved without output, so the output path is free for the symbolic link that the output
    // reader puts there.
    const std::string path = saved_case("plain.hyi", false);
    const std::string fifo = (scratch.path() / "pipe.hyi").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (scratch.path() / "folder.hyi").string();
    fs::create_directory(folder);
    struct odd_path {
        const char* what;
        std::string path;
        std::string kind;
    };
    const odd_path odd_paths[] = {
        {"FIFO", fifo, "a FIFO"},
        {"device", "/dev/null", "a character device"},
        {"directory", folder, "a directory"},
    };
    struct reader {
        const char* what;
        std::function<void(const std::string&)> read;
        // The path the refusal names; empty: the odd path itself.
        std::string named;
    };
    const reader readers[] = {
        {"template file",
         [&](const std::string& odd) {
             flumo_model model(path, bin);
             model.add_data_from_template_file(odd);
         },
         ""},
        {"case file", [&](const std::string& odd) { flumo_model model(odd, bin); }, ""},
        {"container file",
         [](const std::string& odd) {
             vexis_file file(odd);
             file.open('r');
         },
         ""},
        // The case opens without output; reading the output says why.
        {"output file",
         [&](const std::string& odd) {
             // The output path is derived from the case path, so a link is what puts the odd file
             // in its place. The refusal then names the link, not its target.
             fs::create_symlink(odd, output_of(path));
             flumo_model model(path, bin);
             model.reload_output();
         },
         output_of(path)},
    };
    for (const reader& r : readers) {
        for (const odd_path& odd : odd_paths) {
            SCOPED_TRACE(std::string(r.what) + " is a " + odd.what);
            const child_outcome outcome =
                in_child_within(10, [&] { return refusal_of([&] { r.read(odd.path); }); });
            std::error_code ignored;
            // The link made in the child stays on disk after it ends; left there, it would make
            // create_symlink fail for the next odd path. For the other readers there is nothing to
            // remove.
            fs::remove(output_of(path), ignored);
            EXPECT_TRUE(outcome.finished) << outcome.text;
            const std::string named = r.named.empty() ? odd.path : r.named;
            EXPECT_NE(outcome.text.find(named + " is " + odd.kind + ", not a regular file"),
                      std::string::npos)
                << outcome.text;
        }
    }
}

TEST_F(hostile_use_test, a_nul_in_any_path_argument_is_refused) {
    const std::string path = saved_case("plain.hyi", false);
    // std::string keeps the NUL and what follows, but a C function given c_str() would stop at it
    // and so reach the real plain.hyi.
    const std::string with_nul = path + std::string(1, '\0') + "x.hyi";
    flumo_model model(path, bin);
    const std::function<void()> calls[] = {
        [&] { flumo_model other(with_nul, bin); },
        [&] { flumo_model other(path, bin + std::string(1, '\0') + "x"); },
        [&] { model.initialize(with_nul); },
        [&] { model.new_flumo_case(with_nul); },
        [&] { model.add_data_from_template_file(with_nul); },
    };
    // Only std::invalid_argument is caught: an exception of another type leaves the loop and fails
    // the test.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "a path holding a NUL was taken";
        } catch (const std::invalid_argument& refused) {
            EXPECT_NE(std::string(refused.what()).find("NUL"), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::exists(path));
}

} // namespace
