// Property sets of a pipe-sized item: copying a prototype's set, looking a
// property up by description, and the heap bytes that each copied item holds.
#include "items/flumo_item.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// About what a pipe type has: inputs, a table, composition quantities per
// connection point and pipe-wide, and outputs.
flumo_property_map pipe_like_set() {
    flumo_property_map set;
    // The index counts up in the order of adding, from 0: inputs take 0 to 11, the table 12, the
    // two connection points 13 to 58, pipe-wide composition 59 to 78 and outputs 79 to 84, so the
    // set holds 85 properties.
    int index = 0;
    const auto add = [&](const std::string& description, const char* postfix,
                         flumo_property_types kind, char code) {
        set.emplace(description,
                    flumo_property(index++, description, 'C', code, postfix, "length", kind, "q",
                                   0.0f, 0.0f, 0.0f, "NoDependency", 0, 'I', 1));
    };
    for (int i = 0; i < 12; ++i) {
        add("Input quantity " + std::to_string(i), "HIS", HIS, 'R');
    }
    add("Profile", "HIS", HIS, 'T');
    set.at("Profile").get_table().add_column("X-distance", "m", "Unrefrnc", 'T', 0, 0, "Height",
                                             'C');
    set.at("Profile").get_table().add_column("Height", "m", "Unrefrnc", 'T', 0, 1, "X-distance",
                                             'C');
    for (int point = 1; point <= 2; ++point) {
        for (const char* quantity : {"Pressure ", "Flow ", "Velocity "}) {
            add(quantity + std::to_string(point), "HGQ", GLO_QUANT, 'G');
        }
        for (int k = 1; k <= 20; ++k) {
            // The space before the point number keeps these keys apart from the pipe-wide ones: k
            // = 1 at point 2 gives "Composition 1 2", while k = 12 in the later loop gives
            // "Composition 12".
            add("Composition " + std::to_string(k) + " " + std::to_string(point), "HGQ", GLO_QUANT,
                'G');
        }
    }
    for (int k = 1; k <= 20; ++k) {
        add("Composition " + std::to_string(k), "HGQ", GLO_QUANT, 'G');
    }
    for (int i = 0; i < 6; ++i) {
        add("Output quantity " + std::to_string(i), "HOS", HOS, '0');
    }
    return set;
}

struct pipe_item : flumo_item {
    pipe_item(int key, const flumo_property_map& set)
        : flumo_item(key, "PIPE", "PIPE1", "Pipe", "P" + std::to_string(key), physical, "Pipe") {
        // The set comes in by const reference, so this assignment copies it and one prototype can
        // serve any number of items.
        properties = set;
    }
};

void copy_property_set(benchmark::State& state) {
    const flumo_property_map prototype = pipe_like_set();
    for (auto _ : state) {
        // The copy is destroyed at the end of each pass, so the measured time covers both making
        // it and freeing it.
        flumo_property_map copy = prototype;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["properties"] = static_cast<double>(prototype.size());
}
BENCHMARK(copy_property_set);

void look_up_by_description(benchmark::State& state) {
    pipe_item item(1, pipe_like_set());
    // The wanted descriptions come from four different groups of the set. The loop takes them in
    // turn (0, 1, 2, 3, 0), so that the result is an average and not the cost of one key.
    const std::vector<std::string> wanted = {"Composition 13 2", "Input quantity 4", "Profile",
                                             "Velocity 1"};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&item.get_property(wanted[next]));
        next = (next + 1) % wanted.size();
    }
}
BENCHMARK(look_up_by_description);

// Heap bytes per item for items copied from one prototype, each with one
// input set and its profile table filled, as a loaded case has them.
void heap_bytes_per_copied_item(benchmark::State& state) {
    const flumo_property_map prototype = pipe_like_set();
    const int count = static_cast<int>(state.range(0));
    double bytes_per_item = 0.0;
    for (auto _ : state) {
        // Read after the prototype is built, so that its own heap use is left out. The growth up
        // to the second reading does include the vector's pointers and the item objects, besides
        // their property sets.
        const std::size_t before = mallinfo2().uordblks;
        std::vector<std::unique_ptr<pipe_item>> items;
        items.reserve(static_cast<std::size_t>(count));
        for (int key = 0; key < count; ++key) {
            items.push_back(std::make_unique<pipe_item>(key, prototype));
            items.back()->get_property("Input quantity 3").set_scalar(1.5f);
            items.back()->get_property("Profile").get_table().set_float_data({{0, 100}, {5, 7}});
        }
        // This has to be read while the items are still alive. A growth of 50,000,000 bytes over
        // 10,000 items would give 5,000 per item; a later pass overwrites the figure of an earlier
        // one.
        bytes_per_item = static_cast<double>(mallinfo2().uordblks - before) / count;
        benchmark::DoNotOptimize(items);
    }
    state.counters["heap_bytes_per_item"] = bytes_per_item;
}
BENCHMARK(heap_bytes_per_copied_item)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
