// Gathering single-cell writes into runs of consecutive cells: a case is
// written item by item, element by element, and one write per cell would
// cost a tile lookup and a change of a stored row each time.
#include <cstring>

#include "vexis_container.h"

namespace vexis {

namespace {

// A run is written out once it holds this many bytes, which bounds the
// memory the runs of a transaction take.
constexpr std::size_t largest_run_bytes = 256 * 1024;

} // namespace

bool container::gathers_into_run(const group_def& group, const selection& cells) const {
    return group.ndims == 1 && cells.cells() == 1;
}

void container::add_to_pending_run(const group_def& group, const element_def& element,
                                   std::int64_t index, const char* cell) {
    const std::pair<std::size_t, std::size_t> key{
        static_cast<std::size_t>(&group - groups_.data()),
        static_cast<std::size_t>(&element - elements_.data())};
    const std::int64_t cell_bytes = element.cell_bytes();
    auto found = pending_runs_.find(key);
    if (found == pending_runs_.end()) {
        found = pending_runs_.emplace(key, pending_run{}).first;
        found->second.bytes.reserve(largest_run_bytes);
    }
    pending_run& run = found->second;
    const std::int64_t end = run.first + run.count;
    const bool takes_cell =
        index >= run.first && index <= end &&
        (index < end ||
         run.bytes.size() + static_cast<std::size_t>(cell_bytes) <= largest_run_bytes);
    if (run.count > 0 && !takes_cell) {
        write_pending_run(group, element);
    }
    if (run.count == 0) {
        run.first = index;
    }
    if (index == run.first + run.count) {
        run.bytes.resize(run.bytes.size() + static_cast<std::size_t>(cell_bytes));
        ++run.count;
    }
    std::memcpy(run.bytes.data() + (index - run.first) * cell_bytes, cell,
                static_cast<std::size_t>(cell_bytes));
}

void container::write_pending_run(const group_def& group, const element_def& element) {
    auto found = pending_runs_.find({static_cast<std::size_t>(&group - groups_.data()),
                                     static_cast<std::size_t>(&element - elements_.data())});
    if (found == pending_runs_.end()) {
        return;
    }
    pending_run& run = found->second;
    if (run.count == 0) {
        return;
    }
    selection cells;
    cells.outer = index_list(0, 1, 1);
    cells.last = index_list(run.first, 1, run.count);
    try {
        // No savepoint: should a tile of the run fail, the run is lost
        // whole with the transaction.
        write_tiles(group, element, cells, run.bytes.data());
    } catch (...) {
        pending_runs_lost_ = true;
        pending_runs_.clear();
        after_failed_write();
        throw;
    }
    // The buffer is kept for the element's next run in this transaction.
    run.count = 0;
    run.bytes.clear();
}

void container::write_pending_runs() {
    for (const auto& [positions, run] : pending_runs_) {
        if (run.count > 0) {
            write_pending_run(groups_[positions.first], elements_[positions.second]);
        }
    }
    pending_runs_.clear();
}

} // namespace vexis
