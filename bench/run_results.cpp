// Runs and results of large cases with the stand-in programs: chains and
// grids of pipes (a grid's nodes join 3 or 4 pipes), run steady and
// unsteady with the template's time settings, and what the output costs.
// Each benchmark runs once and reports its figures as counters:
//
// - run_s, program_s, library_s: a run of the case opened afresh after one
//   pipe's length was changed, the program's part of it (timed by a wrapper
//   around the program), and the library's part: the run less the
//   program's, that is the save of the change, the reopening of the case
//   files, the indexing of the items' rows and the reloading of the output;
//   save_s and reload_s, two of those parts, timed on their own; open_s,
//   the opening of the case before the run;
// - second_run_s, second_library_s: the same run again at once, with
//   nothing changed: a steady run of a case whose steady results are
//   current runs its program all the same, an unsteady one runs only the
//   unsteady program;
// - in_run_library_s: the library's part of a run of the network as it was
//   built, the save of the whole new case included;
// - growth_MB, peak_MB: the resident memory the run leaves, and its peak
//   during the run, above the loaded network;
// - store_ratio: the heap (mapped blocks included) that the output records
//   take once every row of every item is read, against the bytes of the
//   floats they hold;
// - after_close_ratio: resident memory after close against before the run;
// - pipe_ms, pipe_MB: one pipe's results (read_component_output and every
//   series and extreme of the pipe) on the case opened afresh;
// - for a pipe of many elements: first_s and second_s, two steady runs of
//   the same case, second_over_first, first_library_s and second_library_s
//   their parts apart from the program's, and the growth of the first.
//
// The full reload of a postfix against a plain read of the same floats is
// bench/read_output.cpp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/flumo_model.h"
#include "tests/model/model_test_access.h"

namespace {

const std::string sample_bin = FLUMO_SAMPLE_BIN;

struct scratch {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("flumo_bench_runs_" + std::to_string(getpid()));
    scratch() { std::filesystem::create_directories(directory); }
    ~scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

std::string fresh_case(const std::string& name) {
    static scratch files;
    const auto path = files.directory / (name + ".hyi");
    for (const char* extension : {".hyo", ".standin"}) {
        std::filesystem::remove(std::filesystem::path(path).replace_extension(extension));
    }
    std::filesystem::copy_file(sample_bin + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

// Removes a case made by fresh_case and the files its runs made, so that
// their pages leave the system's cache and the next benchmark starts with
// the memory this one found.
void remove_case(const std::string& case_path) {
    std::error_code ignored;
    for (const char* extension : {".hyi", ".hyo", ".hyx", ".standin"}) {
        std::filesystem::remove(std::filesystem::path(case_path).replace_extension(extension),
                                ignored);
    }
}

// A bin directory whose programs are the sample programs run through a
// wrapper that adds the nanoseconds each run took to a file.
struct timed_bin {
    std::filesystem::path directory;
    std::filesystem::path times;
    timed_bin() {
        static scratch files;
        directory = files.directory / "timed_bin";
        times = files.directory / "program_ns";
        std::filesystem::create_directories(directory);
        for (const auto& entry : std::filesystem::directory_iterator(sample_bin)) {
            const std::string name = entry.path().filename().string();
            const auto link = directory / name;
            if (name == "steady.exe" || name == "unsteady.exe") {
                std::ofstream script(link);
                script << "#!/bin/sh\nstart=$(date +%s%N)\n\"" << entry.path().string()
                       << "\" \"$@\"\nresult=$?\necho $(($(date +%s%N) - start)) >> \""
                       << times.string() << "\"\nexit $result\n";
                script.close();
                std::filesystem::permissions(link, std::filesystem::perms::owner_all);
            } else if (!std::filesystem::exists(link)) {
                std::filesystem::create_symlink(entry.path(), link);
            }
        }
    }
    std::string bin() const { return directory.string() + "/"; }
    // The seconds the wrapped programs took since the last call.
    double program_seconds() const {
        double total = 0.0;
        std::ifstream in(times);
        for (long long ns = 0; in >> ns;) {
            total += static_cast<double>(ns) / 1e9;
        }
        in.close();
        std::filesystem::remove(times);
        return total;
    }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident and peak resident memory of the process, in MB.
double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(std::string(field).size())) / 1024.0;
        }
    }
    return 0.0;
}
double rss_mb() {
    return status_mb("VmRSS:");
}
double peak_mb() {
    return status_mb("VmHWM:");
}
// Starts the peak anew at the present resident memory.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// `pipes` pipes end to start.
void build_chain(flumo_model& model, int pipes) {
    flumo_component* last = nullptr;
    for (int i = 0; i < pipes; ++i) {
        flumo_component& pipe = model.add_component("Pipe", {static_cast<float>(i), 0.0f});
        if (last != nullptr) {
            model.connect(*last, 2, pipe, 1);
        }
        last = &pipe;
    }
}

// About `pipes` pipes on a square grid of nodes, each node joined to its
// right and its lower neighbour: inner nodes join 4 pipes, edge nodes 3.
void build_grid(flumo_model& model, int pipes) {
    const int side = static_cast<int>(std::ceil(std::sqrt(pipes / 2.0))) + 1;
    std::vector<flumo_node*> nodes;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            nodes.push_back(
                &model.add_node("Hydraulic node", {static_cast<float>(c), static_cast<float>(r)}));
        }
    }
    int made = 0;
    auto join = [&](flumo_node& from, flumo_node& to, float x, float y) {
        if (made >= pipes) {
            return;
        }
        flumo_component& pipe = model.add_component("Pipe", {x, y});
        model.connect(pipe, 1, from);
        model.connect(pipe, 2, to);
        ++made;
    };
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            flumo_node& here = *nodes[static_cast<std::size_t>(r * side + c)];
            if (c + 1 < side) {
                join(here, *nodes[static_cast<std::size_t>(r * side + c + 1)], c + 0.5f,
                     static_cast<float>(r));
            }
            if (r + 1 < side) {
                join(here, *nodes[static_cast<std::size_t>((r + 1) * side + c)],
                     static_cast<float>(c), r + 0.5f);
            }
        }
    }
}

// Reads every series and extreme of the item's output properties.
template <class Item> void read_all(Item& item) {
    for (auto& [description, property] : item) {
        try {
            if (property.get_number_of_elements() > 0) {
                benchmark::DoNotOptimize(property.get_series_pipe().size());
                benchmark::DoNotOptimize(property.get_extr_max_pipe().size());
            } else {
                benchmark::DoNotOptimize(property.get_series().size());
                benchmark::DoNotOptimize(property.get_extr_max());
            }
        } catch (const std::exception&) {
            // Inputs and properties without output.
        }
    }
}

void run(flumo_model& model, bool unsteady) {
    if (unsteady) {
        model.run_unsteady();
    } else {
        model.run_steady();
    }
}

enum class layout { chain, grid };

void run_network(benchmark::State& state, layout shape, bool unsteady) {
    const int pipes = static_cast<int>(state.range(0));
    const std::string name = std::string(shape == layout::chain ? "chain" : "grid") +
                             std::to_string(pipes) + (unsteady ? "u" : "s");
    static const timed_bin timed;
    auto build = [&](flumo_model& model) {
        if (shape == layout::chain) {
            build_chain(model, pipes);
        } else {
            build_grid(model, pipes);
        }
        if (unsteady) {
            model.switch_to_transient_mode();
        }
    };
    for (auto _ : state) {
        // The network as built, run at once: the run saves the new case.
        double in_run_library_s = 0.0;
        {
            const std::string built_path = fresh_case(name + "b");
            flumo_model built(built_path, timed.bin());
            build(built);
            timed.program_seconds();
            const auto start = std::chrono::steady_clock::now();
            run(built, unsteady);
            in_run_library_s = seconds_since(start) - timed.program_seconds();
            built.close();
            remove_case(built_path);
        }
        malloc_trim(0);

        const std::string path = fresh_case(name);
        auto model = std::make_unique<flumo_model>(path, sample_bin);
        build(*model);
        model->save_model_input();
        model.reset();
        malloc_trim(0);

        auto start = std::chrono::steady_clock::now();
        model = std::make_unique<flumo_model>(path, timed.bin());
        const double open_s = seconds_since(start);
        malloc_trim(0);
        const double loaded_mb = rss_mb();
        reset_peak();

        // One change, so that the run saves before it starts the program.
        flumo_model_test_access(*model)
            .physical_components()
            .begin()
            ->second.get_property("Length")
            .set_scalar(150.0f);
        timed.program_seconds();
        start = std::chrono::steady_clock::now();
        run(*model, unsteady);
        const double run_s = seconds_since(start);
        const double program_s = timed.program_seconds();
        const double growth_mb = rss_mb() - loaded_mb;
        const double run_peak_mb = peak_mb() - loaded_mb;

        // The same run again, nothing changed since the first.
        start = std::chrono::steady_clock::now();
        run(*model, unsteady);
        const double second_run_s = seconds_since(start);
        const double second_program_s = timed.program_seconds();

        start = std::chrono::steady_clock::now();
        model->reload_output();
        const double reload_s = seconds_since(start);

        // Every row read, against the floats the records hold.
        auto heap_bytes = [] {
            const auto info = mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        const std::size_t heap_before = heap_bytes();
        flumo_model_test_access access(*model);
        for (auto& [key, component] : access.physical_components()) {
            read_all(component);
        }
        const double store_bytes = static_cast<double>(heap_bytes() - heap_before);
        double floats_bytes = 0.0;
        for (const auto& [postfix, record] : access.output_cache()) {
            floats_bytes += static_cast<double>(record->bytes_held());
        }

        model->close();
        const double after_close_mb = rss_mb();
        model.reset();
        malloc_trim(0);

        // One pipe's results on the case opened afresh.
        model = std::make_unique<flumo_model>(path, sample_bin);
        malloc_trim(0);
        const double before_pipe_mb = rss_mb();
        start = std::chrono::steady_clock::now();
        flumo_component& pipe =
            flumo_model_test_access(*model).physical_components().begin()->second;
        model->read_component_output(pipe);
        read_all(pipe);
        const double pipe_ms = seconds_since(start) * 1000.0;
        const double pipe_mb = rss_mb() - before_pipe_mb;

        // The save of one change on its own.
        pipe.get_property("Length").set_scalar(160.0f);
        start = std::chrono::steady_clock::now();
        model->save_model_input();
        const double save_s = seconds_since(start);

        model.reset();
        remove_case(path);

        state.counters["run_s"] = run_s;
        state.counters["second_run_s"] = second_run_s;
        state.counters["second_library_s"] = second_run_s - second_program_s;
        state.counters["program_s"] = program_s;
        state.counters["library_s"] = run_s - program_s;
        state.counters["in_run_library_s"] = in_run_library_s;
        state.counters["save_s"] = save_s;
        state.counters["open_s"] = open_s;
        state.counters["reload_s"] = reload_s;
        state.counters["growth_MB"] = growth_mb;
        state.counters["peak_MB"] = run_peak_mb;
        state.counters["store_ratio"] = floats_bytes > 0.0 ? store_bytes / floats_bytes : 0.0;
        state.counters["floats_MB"] = floats_bytes / 1e6;
        state.counters["after_close_ratio"] = after_close_mb / loaded_mb;
        state.counters["pipe_ms"] = pipe_ms;
        state.counters["pipe_MB"] = pipe_mb;
    }
}

void chain_steady(benchmark::State& state) {
    run_network(state, layout::chain, false);
}
void chain_unsteady(benchmark::State& state) {
    run_network(state, layout::chain, true);
}
void grid_steady(benchmark::State& state) {
    run_network(state, layout::grid, false);
}
void grid_unsteady(benchmark::State& state) {
    run_network(state, layout::grid, true);
}

// One pipe of `elements` elements (its length at a specified wave speed of
// 2 and the template's time step), run steady twice.
void long_pipe(benchmark::State& state) {
    const int elements = static_cast<int>(state.range(0));
    static const timed_bin timed;
    for (auto _ : state) {
        const std::string path = fresh_case("pipe" + std::to_string(elements));
        auto model = std::make_unique<flumo_model>(path, timed.bin());
        flumo_component& pipe = model->add_component("Pipe", {0.0f, 0.0f}, "Long");
        pipe.get_property("Wave speed mode").set_scalar(2.0f);
        pipe.get_property("Specified wave speed").set_scalar(2.0f);
        const float time_step = model->get_property("Time step").get_scalar_float();
        pipe.get_property("Length").set_scalar(static_cast<float>(elements) * 2.0f * time_step);
        model->save_model_input();
        malloc_trim(0);
        const double loaded_mb = rss_mb();
        reset_peak();
        timed.program_seconds();
        auto start = std::chrono::steady_clock::now();
        model->run_steady();
        const double first_s = seconds_since(start);
        const double first_program_s = timed.program_seconds();
        const double first_peak_mb = peak_mb() - loaded_mb;
        start = std::chrono::steady_clock::now();
        model->run_steady();
        const double second_s = seconds_since(start);
        const double second_program_s = timed.program_seconds();
        state.counters["elements"] = pipe.get_num_elements();
        state.counters["first_s"] = first_s;
        state.counters["second_s"] = second_s;
        state.counters["second_over_first"] = second_s / first_s;
        state.counters["first_library_s"] = first_s - first_program_s;
        state.counters["second_library_s"] = second_s - second_program_s;
        state.counters["peak_MB"] = first_peak_mb;
        state.counters["growth_MB"] = rss_mb() - loaded_mb;
        model.reset();
        remove_case(path);
    }
}

BENCHMARK(chain_steady)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(grid_steady)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(chain_unsteady)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(grid_unsteady)->Arg(10'000)->Arg(100'000)->Iterations(1)->Unit(benchmark::kSecond);
// The programs' own times vary from one run to the next by more than the
// difference asked about: three cases, each run twice, with their medians.
BENCHMARK(long_pipe)->Arg(1'000'000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
