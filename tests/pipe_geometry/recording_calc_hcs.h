// A recording stand-in for the component-calculation library: while one of
// these lives, calc_hcs_c records every call (the scalars, copies of the
// arrays, and the column pointers with copies of the cells they point at)
// and answers each call with the next scripted results.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct recorded_column {
    const float* cells = nullptr;
    std::vector<float> values; // the cells, as many as the slot's length
};

struct recorded_calc_hcs_call {
    std::string mode;
    std::size_t mode_length = 0;
    std::string type_key;
    std::size_t type_key_length = 0;
    std::int32_t num_slots = 0;
    std::vector<float> values;
    std::vector<recorded_column> columns;
    std::vector<recorded_column> second_columns;
    std::vector<std::int32_t> lengths;
    std::int32_t num_globals = 0;
    std::vector<float> globals;
    std::int32_t num_results = 0;
    std::vector<float> results_before; // what the array held when it arrived
};

class recording_calc_hcs {
  public:
    recording_calc_hcs();
    ~recording_calc_hcs();
    recording_calc_hcs(const recording_calc_hcs&) = delete;
    recording_calc_hcs& operator=(const recording_calc_hcs&) = delete;

    // Results of the next calls, one list a call; a call without a script,
    // or a list shorter than the array, leaves the rest of it untouched.
    void script(std::vector<float> results) { scripted.push_back(std::move(results)); }

    // From now on, overwrites the global values it was handed after
    // recording them, as a careless library might.
    void scribble_on_globals() { scribbling = true; }
    bool scribbles_on_globals() const { return scribbling; }

    const std::vector<recorded_calc_hcs_call>& calls() const { return recorded; }
    // Whether two calls were handed the same column cells: every component
    // must hand over its own.
    bool calls_share_cells() const;

    // Called through calc_hcs_c.
    void record(recorded_calc_hcs_call call, float* results);

  private:
    std::vector<recorded_calc_hcs_call> recorded;
    std::deque<std::vector<float>> scripted;
    bool scribbling = false;
};
