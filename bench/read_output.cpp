// Reading a large case output: one postfix of rows × time steps bound to a
// property and then loaded whole, every tile of the model's record, against
// reading the same bytes from an ordinary file. The program ends by printing
// the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "model/flumo_model.h"
#include "tests/model/model_test_access.h"
#include "platform/output_writer/output_file_writer.h"
#include "platform/output_writer/recognisable_output.h"

namespace {

// One case, its output and a plain file of the same values, per size.
struct output_case {
    std::filesystem::path directory;
    std::string plain_path;
    std::unique_ptr<flumo_model> model;
};

std::filesystem::path scratch_directory() {
    // The process id keeps two runs at the same time apart, while within one run case_of and the
    // clean-up in main get the same path.
    return std::filesystem::temp_directory_path() /
           ("flumo_bench_read_output_" + std::to_string(getpid()));
}

// Makes the case of a size on first use and hands out the same one afterwards, so both benchmarks
// read the same values. The returned reference stays valid when other sizes are added, because a
// std::map does not move its entries. Callers ask for the case before their timed loop, which
// keeps the writing out of the measurement.
output_case& case_of(int rows, int steps) {
    static std::map<std::pair<int, int>, output_case> cases;
    auto found = cases.find({rows, steps});
    if (found != cases.end()) {
        return found->second;
    }
    output_case& made = cases[{rows, steps}];
    made.directory = scratch_directory() / (std::to_string(rows) + "x" + std::to_string(steps));
    std::filesystem::create_directories(made.directory);
    const std::string case_path = (made.directory / "case.hyi").string();
    std::filesystem::copy_file(std::string(FLUMO_SAMPLE_BIN) + "untitled.hyi", case_path);

    std::vector<float> times(static_cast<std::size_t>(steps));
    for (int t = 0; t < steps; ++t) {
        times[static_cast<std::size_t>(t)] = 0.01f * static_cast<float>(t);
    }
    {
        // The block around the writing frees these values before the model is opened; at 100,000
        // rows of 1,000 steps they hold 400 MB of floats.
        const auto values = output_writer::recognisable_rows(rows, steps);
        // The output takes the stem of the case file and lies beside it, since the model is later
        // given only the path of the case.
        output_writer::output_file_writer writer((made.directory / "case.hyo").string());
        writer.write_time_axis(times);
        writer.write_physical_index({}, {});
        writer.write_node_index({}, {});
        writer.write_control_index({}, {}, {}, {});
        writer.write_messages("STEADY_MESSAGE", {});
        writer.write_messages("UNSTEADY_MESSAGE", {});
        writer.write_rows("HOS", values);
        writer.write_extremes("HOS", output_writer::extremes_of(values, times));
        writer.close();

        made.plain_path = (made.directory / "plain.bin").string();
        std::ofstream plain(made.plain_path, std::ios::binary);
        for (const auto& row : values) {
            // Rows follow each other with no header or gap, so the file holds exactly rows × steps
            // floats, the number that read_plain_file expects: 10,000 × 1,000 × 4 bytes is 40 MB.
            plain.write(reinterpret_cast<const char*>(row.data()),
                        static_cast<std::streamsize>(row.size() * sizeof(float)));
        }
    }
    // The model is opened last, when the output is written and closed.
    made.model = std::make_unique<flumo_model>(case_path, FLUMO_SAMPLE_BIN);
    return made;
}

// A property on the middle rows of the record, bound as the model binds its
// items' properties.
flumo_property flow_property(int rows) {
    flumo_property flow;
    flow.set_description("Flow");
    flow.set_hyo_postfix("HOS");
    flow.settype();
    flow.set_hos_index(1);
    flow.set_group_index(rows / 2);
    return flow;
}

void read_output_record(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    output_case& output = case_of(rows, steps);
    flumo_property flow = flow_property(rows);
    for (auto _ : state) {
        // reload_output lets go of the cached record; the property's read
        // binds it again, and a read of every tile then loads the whole
        // postfix.
        output.model->reload_output();
        output.model->read_prop_output(flow);
        benchmark::DoNotOptimize(flow.get_series().data());
        // The record is looked up anew in each pass, after read_prop_output has bound it, because
        // a reference from the pass before would name a record that reload_output has let go.
        const auto& record = *flumo_model_test_access(*output.model).output_cache().at("HOS");
        const std::int64_t tile_rows = record.value_tile_rows();
        // One row per tile is enough to load the tile. With tiles of 256 rows, 10,000 rows would
        // take 40 reads, at rows 0, 256 and so on to 9,984, the last tile being a partial one.
        for (std::int64_t row = 0; row < record.rows(); row += tile_rows) {
            benchmark::DoNotOptimize(record.row(row));
        }
    }
    // The product is formed in 64 bits: at 400,000,000 bytes per pass, six passes would already
    // overflow a 32-bit int.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rows) * steps *
                            static_cast<std::int64_t>(sizeof(float)));
}

void read_plain_file(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int steps = static_cast<int>(state.range(1));
    const output_case& output = case_of(rows, steps);
    // Allocated and zero-filled once, ahead of the loop, so that the passes time the reading and
    // not the first touch of the buffer's memory.
    std::vector<float> values(static_cast<std::size_t>(rows) * static_cast<std::size_t>(steps));
    for (auto _ : state) {
        std::FILE* file = std::fopen(output.plain_path.c_str(), "rb");
        const std::size_t read = std::fread(values.data(), sizeof(float), values.size(), file);
        std::fclose(file);
        if (read != values.size()) {
            state.SkipWithError("short read of the plain file");
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(values.size()) *
                            static_cast<std::int64_t>(sizeof(float)));
}

// Rows by time steps.
BENCHMARK(read_output_record)
    ->Args({10'000, 1'000})
    ->Args({100'000, 1'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The arguments, unit and real-time setting must match those of read_output_record, because
// print_ratios pairs the runs by the rest of their names and divides the times as they stand.
BENCHMARK(read_plain_file)
    ->Args({10'000, 1'000})
    ->Args({100'000, 1'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Keeps the real time of each run, so that the ratios can be printed.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // This is the time per iteration in the benchmark's own unit. A further run of the
            // same name replaces the earlier time.
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void print_ratios() const {
        for (const auto& [name, time] : times) {
            const std::string prefix = "read_output_record/";
            if (name.rfind(prefix, 0) != 0) {
                continue;
            }
            // What follows the prefix is the size and any suffix, such as "10000/1000/real_time",
            // and the plain run must carry the same text. If a filter left that run out, no ratio
            // is printed for the size. Times of 30 and 20 ms print as 1.5x.
            const std::string size = name.substr(prefix.size());
            const auto plain = times.find("read_plain_file/" + size);
            if (plain != times.end() && plain->second > 0.0) {
                std::cout << "output record / plain file, " << size << ": " << time / plain->second
                          << "x\n";
            }
        }
    }

  private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A main of its own is needed to pass in this reporter and to print the ratios once all runs
    // have been reported.
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    std::error_code ignored;
    // With the error code given, a failed removal does not throw and the program still ends with
    // 0.
    std::filesystem::remove_all(scratch_directory(), ignored);
    return 0;
}
