// Opening generated cases of 1,000 to 100,000 components: a chain of pipes
// with profiles between nodes, with a few sensors on nodes and signal lines
// from pipes to sensors. Reports items loaded per second and the resident
// memory a loaded pipe takes together with its node (the chain holds one
// node per pipe, and the count per pipe divides the whole model's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "definitions/flumo_definitions.h"
#include "model/flumo_model.h"
#include "tests/support/case_builder.h"

namespace {

namespace elements = case_layout::elements;
namespace letter = case_layout::key_letter;
using case_fixture::case_builder;

constexpr int sensor_every = 1000;

const std::string sample_bin = FLUMO_SAMPLE_BIN;

int slot_of(const std::string& description, const std::string& column = "") {
    flumo_property& property =
        get_definitions()->get_component_prototype("PIPE1").get_property(description);
    return column.empty() ? property.get_index() : property.get_table().get_index(column);
}

// Items in the case of `pipes` pipes: the pipes, the nodes between them,
// and per thousand pipes a sensor fed by a line and a sensor on a node.
long long item_count(int pipes) {
    const long long thousands = (pipes + sensor_every - 1) / sensor_every;
    return 2LL * pipes + 1 + 3 * thousands;
}

// The generated cases, removed when the program ends.
struct generated_cases {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("flumo_load_case_" + std::to_string(getpid()));
    std::map<int, std::string> paths;
    ~generated_cases() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

// Writes the case of `pipes` pipes to the path.
void write_case(int pipes, const std::string& path) {
    const int length = slot_of("Length");
    const int diameter = slot_of("Inner diameter");
    const int x_column = slot_of("Profile", "X-distance");
    const int height_column = slot_of("Profile", "Height");
    case_builder build(sample_bin + "untitled.hyi");
    int number = 1;
    const int first_node = number;
    for (int n = 0; n <= pipes; ++n) {
        build.add_node(number++, "HNODE", "n" + std::to_string(n))
            .set(elements::abs_position, std::vector<float>{10.0f * n, 0.0f});
    }
    for (int p = 0; p < pipes; ++p) {
        const int pipe = number++;
        const std::string profile = build.add_xy_table(number++, {0.0f, 100.0f}, {1.0f, 2.0f});
        auto cells = build.add_physical_component(pipe, "PIPE1", "PIPE", "p" + std::to_string(p));
        cells.component.set(elements::comp_centre_pos, std::vector<float>{10.0f * p + 5.0f, 0.0f})
            .set(elements::n_elements, 4)
            .set(elements::keywords, "main line");
        case_builder::connect_node(cells.component, 1,
                                   case_builder::key_text(letter::node, first_node + p));
        case_builder::connect_node(cells.component, 2,
                                   case_builder::key_text(letter::node, first_node + p + 1));
        cells.common.set_slot(case_fixture::his_arrays, length, 100.0f)
            .set_slot(case_fixture::his_arrays, diameter, 0.3f)
            .set_slot_text(case_fixture::his_arrays, x_column, profile)
            .set_slot_text(case_fixture::his_arrays, height_column, profile);
        if (p % sensor_every == 0) {
            const int sensor = number++;
            build.add_control_component(sensor, "SENSOR", "s" + std::to_string(p));
            build.add_signal_line(number++, "l" + std::to_string(p), "sensor",
                                  case_builder::key_text(letter::physical_component, pipe), 3,
                                  case_builder::key_text(letter::control_component, sensor), 1);
            build.add_control_component(number++, "SENSOR", "on node " + std::to_string(p))
                .set(elements::h_comp_key, case_builder::key_text(letter::node, first_node + p))
                .set(elements::c_comp_hcomp_con, 1);
        }
    }
    build.write(path);
}

// Writes the case once per size, in a child process, and gives its path: the
// memory that writing takes and frees would otherwise be used again by the
// load, whose resident growth would then say nothing.
std::string case_of(int pipes) {
    static generated_cases written;
    if (auto found = written.paths.find(pipes); found != written.paths.end()) {
        return found->second;
    }
    std::filesystem::create_directories(written.directory);
    const std::string path =
        (written.directory / ("chain_" + std::to_string(pipes) + ".hyi")).string();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start the process that writes the case");
    }
    if (child == 0) {
        int status = 0;
        try {
            write_case(pipes, path);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "writing the case failed: %s\n", failure.what());
            status = 1;
        }
        std::_Exit(status);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the case of " + std::to_string(pipes) + " pipes was not written");
    }
    written.paths[pipes] = path;
    return path;
}

// Resident bytes of the process, and of those the ones that no file backs
// (the case file is read through a memory map, whose pages count as resident).
struct resident_memory {
    long all = 0;
    long anonymous = 0;
};

resident_memory resident_bytes() {
    long pages_total = 0;
    long pages_resident = 0;
    long pages_file_backed = 0;
    std::ifstream("/proc/self/statm") >> pages_total >> pages_resident >> pages_file_backed;
    const long page = sysconf(_SC_PAGESIZE);
    return {pages_resident * page, (pages_resident - pages_file_backed) * page};
}

void BM_load_case(benchmark::State& state) {
    const int pipes = static_cast<int>(state.range(0));
    get_definitions()->load(sample_bin);
    const std::string path = case_of(pipes);
    double resident_per_pipe = 0.0;
    double anonymous_per_pipe = 0.0;
    for (auto _ : state) {
        // Free pages of an earlier size's model go back to the system, so
        // that this load counts the pages it uses again.
        malloc_trim(0);
        const resident_memory before = resident_bytes();
        auto model = std::make_unique<flumo_model>(path, sample_bin);
        const resident_memory after = resident_bytes();
        benchmark::DoNotOptimize(model.get());
        resident_per_pipe = static_cast<double>(after.all - before.all) / pipes;
        anonymous_per_pipe = static_cast<double>(after.anonymous - before.anonymous) / pipes;
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    const double items = static_cast<double>(item_count(pipes));
    state.counters["items_per_second"] =
        benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["resident_bytes_per_pipe"] = resident_per_pipe;
    state.counters["resident_bytes_per_item"] = resident_per_pipe * pipes / items;
    state.counters["anonymous_bytes_per_pipe"] = anonymous_per_pipe;
}

} // namespace

BENCHMARK(BM_load_case)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
