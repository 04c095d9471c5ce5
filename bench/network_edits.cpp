// Edits and read-only walks over a generated network, each timed on its own
// (building the network is not timed). Every one of them costs O(log n) per
// item it touches, so the counter per_item should stay about the same from
// 10,000 to 100,000 items (10x the items within 12x the time):
// - deleting every signal line of a case, first to last and last to first;
// - joining many pipes to one node, and taking them off again;
// - hanging many sensors on one node;
// - merging two nodes that each hold half of the pipes;
// - one control output feeding many controllers, made and deleted;
// - tracing the route of a chain of pipes, and checking its joints;
// - copying a whole chain into another case;
// - upgrading a case made for older definitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/flumo_model.h"
#include "tests/support/definition_date.h"

namespace {

const std::string sample_bin = FLUMO_SAMPLE_BIN;
const std::string route_keyword = "mainline";

struct scratch {
    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("flumo_network_edits_" + std::to_string(getpid()));
    scratch() { std::filesystem::create_directories(directory); }
    ~scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

// A model on a fresh copy of the template case, named apart from the others.
std::unique_ptr<flumo_model> empty_model(const std::string& name) {
    static scratch files;
    const std::string path = (files.directory / (name + ".hyi")).string();
    std::filesystem::copy_file(sample_bin + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    return std::make_unique<flumo_model>(path, sample_bin);
}

// `pipes` pipes joined end to start between two end nodes, each tagged
// with the route keyword.
std::vector<flumo_component*> add_chain(flumo_model& model, int pipes) {
    std::vector<flumo_component*> chain;
    chain.reserve(static_cast<std::size_t>(pipes));
    for (int i = 0; i < pipes; ++i) {
        flumo_component& pipe = model.add_component("Pipe", {static_cast<float>(i), 0.0f});
        pipe.add_keyword(route_keyword);
        if (!chain.empty()) {
            model.connect(*chain.back(), 2, pipe, 1);
        }
        chain.push_back(&pipe);
    }
    if (!chain.empty()) {
        model.connect(*chain.front(), 1, model.add_node("Hydraulic node", {-1.0f, 0.0f}));
        model.connect(*chain.back(), 2,
                      model.add_node("Hydraulic node", {static_cast<float>(pipes), 0.0f}));
    }
    return chain;
}

// `count` pipes whose point 1 all meet in one node.
flumo_node& add_star(flumo_model& model, int count, float y) {
    flumo_component& first = model.add_component("Pipe", {0.0f, y});
    flumo_component& second = model.add_component("Pipe", {1.0f, y});
    auto& hub = static_cast<flumo_node&>(model.connect(first, 1, second, 1));
    for (int i = 2; i < count; ++i) {
        model.connect(model.add_component("Pipe", {static_cast<float>(i), y}), 1, hub);
    }
    return hub;
}

// Runs `timed` on a model made by `make` for every iteration; only `timed`
// counts. The counter per_item is the time per item of the network.
void measure_made(benchmark::State& state,
                  const std::function<std::unique_ptr<flumo_model>(int)>& make,
                  const std::function<void(flumo_model&)>& timed) {
    const int items = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<flumo_model> model = make(items);
        state.ResumeTiming();
        timed(*model);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(items);
    // Seconds per item, printed with an SI prefix (2.5u is 2.5 microseconds).
    state.counters["per_item"] =
        benchmark::Counter(static_cast<double>(items) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same on a model of a fresh case that `build` fills.
void measure(benchmark::State& state, const std::function<void(flumo_model&, int)>& build,
             const std::function<void(flumo_model&)>& timed) {
    measure_made(
        state,
        [&build](int items) {
            auto model = empty_model("case");
            build(*model, items);
            return model;
        },
        timed);
}

// Sensors on every pipe of a chain, each fed by its own signal line.
void add_measured_chain(flumo_model& model, int lines) {
    const std::vector<flumo_component*> chain = add_chain(model, lines);
    for (flumo_component* pipe : chain) {
        flumo_component& sensor = model.add_component("Sensor", pipe->get_position());
        model.connect(*pipe, 2, sensor, 1);
    }
}

void delete_lines(flumo_model& model, bool last_first) {
    std::vector<flumo_sig_line*> lines = model.get_all_signal_lines();
    if (last_first) {
        std::reverse(lines.begin(), lines.end());
    }
    for (flumo_sig_line* line : lines) {
        model.delete_sig_line(*line);
    }
}

void BM_delete_signal_lines_first_to_last(benchmark::State& state) {
    measure(state, add_measured_chain, [](flumo_model& model) { delete_lines(model, false); });
}

void BM_delete_signal_lines_last_to_first(benchmark::State& state) {
    measure(state, add_measured_chain, [](flumo_model& model) { delete_lines(model, true); });
}

void BM_join_and_free_one_node(benchmark::State& state) {
    measure(
        state, [](flumo_model&, int) {},
        [&state](flumo_model& model) {
            flumo_node& hub = add_star(model, static_cast<int>(state.range(0)), 0.0f);
            for (flumo_component* pipe : hub.get_connected_components()) {
                model.disconnect(*pipe, 1);
            }
        });
}

void BM_delete_busy_node(benchmark::State& state) {
    flumo_node* hub = nullptr;
    measure(
        state, [&hub](flumo_model& model, int items) { hub = &add_star(model, items, 0.0f); },
        [&hub](flumo_model& model) { model.delete_node(*hub); });
}

void BM_sensors_on_one_node(benchmark::State& state) {
    measure(
        state, [](flumo_model&, int) {},
        [&state](flumo_model& model) {
            flumo_node& hub = model.add_node("Hydraulic node", {0.0f, 0.0f});
            for (int i = 0; i < state.range(0); ++i) {
                model.connect(model.add_component("Sensor", {0.0f, 1.0f}), 1, hub);
            }
        });
}

void BM_merge_busy_nodes(benchmark::State& state) {
    flumo_node* kept = nullptr;
    flumo_node* removed = nullptr;
    measure(
        state,
        [&](flumo_model& model, int items) {
            kept = &add_star(model, items / 2, 0.0f);
            removed = &add_star(model, items / 2, 10.0f);
        },
        [&](flumo_model& model) { model.merge_nodes(*kept, *removed); });
}

// One output channel of a splitter feeding many controllers, then the
// splitter deleted with all its lines.
void BM_fan_out_lines(benchmark::State& state) {
    std::vector<flumo_component*> controllers;
    measure(
        state,
        [&controllers](flumo_model& model, int items) {
            controllers.clear();
            for (int i = 0; i < items; ++i) {
                controllers.push_back(&model.add_component("PID controller", {0.0f, 0.0f}));
            }
        },
        [&controllers](flumo_model& model) {
            flumo_component& splitter = model.add_component("Signal splitter", {0.0f, 0.0f});
            for (flumo_component* controller : controllers) {
                model.connect(splitter, 1, *controller, 3);
            }
            model.delete_component(splitter);
        });
}

void BM_get_route(benchmark::State& state) {
    measure(state, add_chain, [](flumo_model& model) {
        std::vector<int> directions;
        benchmark::DoNotOptimize(model.get_route(route_keyword, directions));
    });
}

void BM_validate_connectivity(benchmark::State& state) {
    measure(state, add_measured_chain,
            [](flumo_model& model) { benchmark::DoNotOptimize(model.validate_connectivity()); });
}

void BM_copy_all_from_model(benchmark::State& state) {
    std::unique_ptr<flumo_model> source;
    measure(
        state,
        [&source](flumo_model&, int items) {
            source = empty_model("source");
            add_measured_chain(*source, items);
        },
        [&source](flumo_model& model) { model.copy_all_from_model(*source, 0.0f, 0.0f); });
}

// A saved case of a measured chain, dated for definitions older than the
// template's, upgraded: saved, backed up, read again, every component looked
// at for an obsolete type, copied into a case rebuilt from the template and
// saved. Half of its components are control components (the sensors).
void BM_upgrade_case(benchmark::State& state) {
    measure_made(
        state,
        [](int items) {
            auto model = empty_model("old");
            add_measured_chain(*model, items / 2);
            model->save_model_input();
            const std::string path = model->get_case_path();
            model.reset();
            write_definition_date(path, "2020-DEC-31 23:59");
            return std::make_unique<flumo_model>(path, sample_bin);
        },
        [](flumo_model& model) { model.upgrade_model(); });
}

} // namespace

#define FLUMO_NETWORK_BENCHMARK(name)                                                              \
    BENCHMARK(name)                                                                                \
        ->Arg(10'000)                                                                              \
        ->Arg(100'000)                                                                             \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->Complexity(benchmark::oN)                                                                \
        ->Iterations(1)

FLUMO_NETWORK_BENCHMARK(BM_delete_signal_lines_first_to_last);
FLUMO_NETWORK_BENCHMARK(BM_delete_signal_lines_last_to_first);
FLUMO_NETWORK_BENCHMARK(BM_join_and_free_one_node);
FLUMO_NETWORK_BENCHMARK(BM_delete_busy_node);
FLUMO_NETWORK_BENCHMARK(BM_sensors_on_one_node);
FLUMO_NETWORK_BENCHMARK(BM_merge_busy_nodes);
FLUMO_NETWORK_BENCHMARK(BM_fan_out_lines);
FLUMO_NETWORK_BENCHMARK(BM_get_route);
FLUMO_NETWORK_BENCHMARK(BM_validate_connectivity);
FLUMO_NETWORK_BENCHMARK(BM_copy_all_from_model);
FLUMO_NETWORK_BENCHMARK(BM_upgrade_case);

BENCHMARK_MAIN();
