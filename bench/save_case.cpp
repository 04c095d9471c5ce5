// Saving a generated case: a chain of pipes between nodes with a sensor fed
// by a signal line per thousand pipes. The first save writes every item; the
// save after one property of one pipe changed must cost a small part of it,
// since a save writes only what is new or changed (and every signal line).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "model/flumo_model.h"

namespace {

constexpr int sensor_every = 1000;
const std::string sample_bin = FLUMO_SAMPLE_BIN;

struct scratch {
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("flumo_save_case_" + std::to_string(getpid()));
    scratch() { std::filesystem::create_directories(directory); }
    ~scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
};

scratch& files() {
    static scratch made;
    return made;
}

// A model on a fresh copy of the template holding `pipes` pipes, the nodes
// between them and the sensors; not saved yet.
std::unique_ptr<flumo_model> generated_model(int pipes, const std::string& name) {
    const std::string path = (files().directory / (name + ".hyi")).string();
    std::filesystem::copy_file(sample_bin + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    auto model = std::make_unique<flumo_model>(path, sample_bin);
    flumo_node* previous = &model->add_node("Hydraulic node", {0.0f, 0.0f});
    for (int i = 0; i < pipes; ++i) {
        const float x = static_cast<float>(i + 1);
        flumo_component& pipe = model->add_component("Pipe", {x - 0.5f, 0.0f});
        flumo_node& next = model->add_node("Hydraulic node", {x, 0.0f});
        model->connect(pipe, 1, *previous);
        model->connect(pipe, 2, next);
        pipe.get_property("Length").set_scalar(100.0f + static_cast<float>(i % 7));
        pipe.get_property("Inner diameter").set_scalar(0.3f);
        if (i % sensor_every == 0) {
            flumo_component& sensor = model->add_component("Sensor", {x, -1.0f});
            model->connect(pipe, 2, sensor, 1);
        }
        previous = &next;
    }
    return model;
}

long long item_count(flumo_model& model) {
    return static_cast<long long>(model.get_all_components().size() + model.get_all_nodes().size() +
                                  model.get_all_signal_lines().size());
}

void report(benchmark::State& state, flumo_model& model) {
    state.counters["items"] = static_cast<double>(item_count(model));
    state.counters["file_mb"] =
        static_cast<double>(std::filesystem::file_size(model.get_case_path())) / 1e6;
    state.counters["signal_lines"] = static_cast<double>(model.get_all_signal_lines().size());
    state.counters["items_per_second"] = benchmark::Counter(
        static_cast<double>(item_count(model)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// Seconds of the first save of a case of this many pipes, kept for the ratio.
std::map<int, double> first_save_seconds;

void BM_first_save(benchmark::State& state) {
    const int pipes = static_cast<int>(state.range(0));
    std::unique_ptr<flumo_model> model;
    for (auto _ : state) {
        state.PauseTiming();
        model.reset();
        model = generated_model(pipes, "first_" + std::to_string(pipes));
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        model->save_model_input();
        first_save_seconds[pipes] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    report(state, *model);
}

void BM_save_after_one_change(benchmark::State& state) {
    const int pipes = static_cast<int>(state.range(0));
    auto model = generated_model(pipes, "change_" + std::to_string(pipes));
    model->save_model_input();
    flumo_component& pipe = *model->get_all_pipes().at(static_cast<std::size_t>(pipes / 2));
    float length = 200.0f;
    double seconds = 0.0;
    for (auto _ : state) {
        pipe.get_property("Length").set_scalar(length);
        length += 1.0f;
        const auto started = std::chrono::steady_clock::now();
        model->save_model_input();
        seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    report(state, *model);
    auto first = first_save_seconds.find(pipes);
    if (first != first_save_seconds.end() && first->second > 0.0) {
        // Part of the first save's time, as a plain number (goal: at most 0.05).
        state.counters["part_of_first_save"] =
            seconds / static_cast<double>(state.iterations()) / first->second;
    }
}

BENCHMARK(BM_first_save)
    ->Arg(5'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_save_after_one_change)
    ->Arg(5'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
