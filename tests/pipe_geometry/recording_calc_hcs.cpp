/*
 * Puts a recorder behind the component-calculation library for the lifetime of one
 * recording_calc_hcs object. The constructor installs record_call as the hook and publishes the
 * object through the pointer active, because the hook is a plain function that gets no object of
 * its own. record_call copies the incoming arrays first and only then lets record write the
 * scripted answer, so each stored call shows the arrays as they arrived. The destructor removes
 * the hook before it clears the pointer.
 */
#include "recording_calc_hcs.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "platform/component/calc_hcs.h"

namespace {

recording_calc_hcs* active = nullptr;

// Keeps the address of each column next to a copy of its cells: the address lets calls_share_cells
// compare calls, the copy holds whatever happens to the cells later. A null column still takes its
// entry, so index s stays the slot's index.
std::vector<recorded_column> record_columns(const float* const* pointers,
                                            const std::int32_t* lengths, std::int32_t count) {
    std::vector<recorded_column> columns(static_cast<std::size_t>(count));
    for (std::int32_t s = 0; s < count; ++s) {
        columns[s].cells = pointers[s];
        if (pointers[s] != nullptr) {
            columns[s].values.assign(pointers[s], pointers[s] + lengths[s]);
        }
    }
    return columns;
}

std::int32_t record_call(const char* mode, const char* type_key, const std::int32_t* num_slots,
                         const float* values, const float* const* columns,
                         const float* const* second_columns, const std::int32_t* lengths,
                         const std::int32_t* num_globals, const float* globals,
                         const std::int32_t* num_results, float* results, size_t mode_length,
                         size_t type_key_length) {
    recorded_calc_hcs_call call;
    call.mode.assign(mode, mode_length);
    call.mode_length = mode_length;
    call.type_key.assign(type_key, type_key_length);
    call.type_key_length = type_key_length;
    call.num_slots = *num_slots;
    call.values.assign(values, values + *num_slots);
    call.columns = record_columns(columns, lengths, *num_slots);
    call.second_columns = record_columns(second_columns, lengths, *num_slots);
    call.lengths.assign(lengths, lengths + *num_slots);
    call.num_globals = *num_globals;
    call.globals.assign(globals, globals + *num_globals);
    call.num_results = *num_results;
    call.results_before.assign(results, results + *num_results);
    active->record(std::move(call), results);
    // Runs after the globals were copied into the call, so the recording keeps the caller's
    // values, not -1.
    if (active->scribbles_on_globals()) {
        std::fill_n(const_cast<float*>(globals), *num_globals, -1.0f);
    }
    return 0;
}

} // namespace

recording_calc_hcs::recording_calc_hcs() {
    // Throwing here, before active is changed, leaves the first recorder installed; the destructor
    // of the failed object doesn't run.
    if (active != nullptr) {
        throw std::logic_error("only one recording_calc_hcs at a time");
    }
    active = this;
    calc_hcs_install(record_call);
}

recording_calc_hcs::~recording_calc_hcs() {
    calc_hcs_install(nullptr);
    active = nullptr;
}

void recording_calc_hcs::record(recorded_calc_hcs_call call, float* results) {
    if (!scripted.empty()) {
        const std::vector<float>& answer = scripted.front();
        // A script longer than the results array is cut: 5 scripted values for num_results 3 write
        // 3.
        const std::size_t count =
            std::min(answer.size(), static_cast<std::size_t>(call.num_results));
        std::copy(answer.begin(), answer.begin() + count, results);
        scripted.pop_front();
    }
    recorded.push_back(std::move(call));
}

bool recording_calc_hcs::calls_share_cells() const {
    std::set<const float*> earlier;
    for (const recorded_calc_hcs_call& call : recorded) {
        // Cells are gathered per call and joined to the earlier ones only after the check, so a
        // column used twice within one call doesn't count as shared.
        std::set<const float*> own;
        for (const auto* side : {&call.columns, &call.second_columns}) {
            for (const recorded_column& column : *side) {
                if (column.cells != nullptr) {
                    own.insert(column.cells);
                }
            }
        }
        for (const float* cells : own) {
            if (earlier.count(cells) != 0) {
                return true;
            }
        }
        earlier.insert(own.begin(), own.end());
    }
    return false;
}
