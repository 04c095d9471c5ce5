// Building a chain of pipes joined by nodes with add and connect, then
// deleting every other pipe and every other node. Adding, checking a name and
// drawing a key cost O(log n), so the whole run grows about linearly: the
// counter per_pipe should stay about the same from 10,000 to 100,000 pipes
// (10x the items within 12x the time).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/flumo_model.h"

namespace {

std::string fresh_case() {
    const auto directory =
        std::filesystem::temp_directory_path() / ("flumo_edit_chain_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const auto path = directory / "chain.hyi";
    std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", path,
                               std::filesystem::copy_options::overwrite_existing);
    return path.string();
}

void build_and_halve_chain(flumo_model& model, int pipes) {
    std::vector<flumo_component*> chain;
    std::vector<flumo_node*> joints;
    chain.reserve(static_cast<std::size_t>(pipes));
    joints.reserve(static_cast<std::size_t>(pipes));
    for (int i = 0; i < pipes; ++i) {
        flumo_component& pipe = model.add_component("Pipe", {static_cast<float>(i), 0.0f});
        if (!chain.empty()) {
            joints.push_back(static_cast<flumo_node*>(&model.connect(*chain.back(), 2, pipe, 1)));
        }
        chain.push_back(&pipe);
    }
    for (std::size_t i = 0; i < chain.size(); i += 2) {
        model.delete_component(*chain[i]);
    }
    for (std::size_t i = 1; i < joints.size(); i += 2) {
        model.delete_node(*joints[i]);
    }
}

void BM_edit_chain(benchmark::State& state) {
    const int pipes = static_cast<int>(state.range(0));
    const std::string case_path = fresh_case();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
        state.ResumeTiming();
        build_and_halve_chain(*model, pipes);
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(std::filesystem::path(case_path).parent_path());
    state.SetComplexityN(pipes);
    // Seconds per pipe, printed with an SI prefix (2.5u is 2.5 microseconds).
    state.counters["per_pipe"] =
        benchmark::Counter(static_cast<double>(pipes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_edit_chain)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)
    ->Iterations(2);

BENCHMARK_MAIN();
