// Reads the cells of a case file's groups: the values of one element over a
// range of cells, the number of cells a group holds, and the keys of its
// cells with the item numbers they carry.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "container/vexis_file.h"
#include "model/case_file_layout.h"

namespace case_element_reader {

// Values of one cell of the element, as the file defines it.
int values_per_cell(vexis_file& file, const case_layout::element_def& element);

// All values of cells first to last, cell after cell. The result holds every
// value the cells hold: its size comes from the number of values the file's
// element holds per cell, so an element defined with more or fewer values
// than expected is read whole, never past its buffer.
std::vector<int> read_ints(vexis_file& file, const case_layout::group_def& group,
                           const case_layout::element_def& element, int first_cell, int last_cell);
std::vector<float> read_floats(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell);
// The same into `values`, whose memory is kept when it holds enough: for
// reads of one block after another.
void read_floats_into(vexis_file& file, const case_layout::group_def& group,
                      const case_layout::element_def& element, int first_cell, int last_cell,
                      std::vector<float>& values);
// Texts at the width the file gives the element, trailing blanks removed.
std::vector<std::string> read_texts(vexis_file& file, const case_layout::group_def& group,
                                    const case_layout::element_def& element, int first_cell,
                                    int last_cell);

// The field without its trailing blanks and NULs, as read_texts gives it.
inline std::string_view trimmed(std::string_view field) {
    std::size_t kept = field.size();
    // Most fields are mostly padding: eight bytes at a time, each a blank
    // or a NUL exactly when it has no bit but the blank's.
    constexpr std::uint64_t blank_bits = 0x2020202020202020u;
    while (kept >= 8) {
        std::uint64_t word;
        std::memcpy(&word, field.data() + kept - 8, 8);
        if ((word & ~blank_bits) != 0) {
            break;
        }
        kept -= 8;
    }
    while (kept > 0 && (field[kept - 1] == ' ' || field[kept - 1] == '\0')) {
        --kept;
    }
    return field.substr(0, kept);
}

// Text fields as the file stores them, `width` bytes each, blank-padded; a
// text is trimmed only when it is asked for.
struct stored_text_view {
    std::string_view fields;
    std::size_t width = 1;

    std::size_t size() const { return fields.size() / width; }
    // Text i without its trailing blanks and NULs, as read_texts gives it.
    std::string_view operator[](std::size_t i) const {
        return trimmed(fields.substr(i * width, width));
    }
};
// The texts of a range of cells, read as read_texts reads them but kept as
// the file stores them.
struct stored_texts {
    std::string fields;
    std::size_t width = 1;

    std::size_t size() const { return fields.size() / width; }
    stored_text_view view() const { return {fields, width}; }
    std::string_view operator[](std::size_t i) const { return view()[i]; }
};
// Reads them into `texts`, whose room is used again.
void read_stored_texts(vexis_file& file, const case_layout::group_def& group,
                       const case_layout::element_def& element, int first_cell, int last_cell,
                       stored_texts& texts);

// The same reads for callers that find the values of cell i at i times the
// layout's count: a file whose element holds another count of values per
// cell than the layout's is refused with std::runtime_error.
std::vector<int> read_layout_ints(vexis_file& file, const case_layout::group_def& group,
                                  const case_layout::element_def& element, int first_cell,
                                  int last_cell);
std::vector<float> read_layout_floats(vexis_file& file, const case_layout::group_def& group,
                                      const case_layout::element_def& element, int first_cell,
                                      int last_cell);
std::vector<std::string> read_layout_texts(vexis_file& file, const case_layout::group_def& group,
                                           const case_layout::element_def& element, int first_cell,
                                           int last_cell);
void read_layout_stored_texts(vexis_file& file, const case_layout::group_def& group,
                              const case_layout::element_def& element, int first_cell,
                              int last_cell, stored_texts& texts);
// Refuses what read_layout_stored_texts would refuse of the range before it
// reads anything: a range that is none or too large to read at once, and a
// text element without a width or with another count of texts per cell
// than the layout's.
void check_layout_stored_texts(vexis_file& file, const case_layout::group_def& group,
                               const case_layout::element_def& element, int first_cell,
                               int last_cell);

// The last value of cell 1: where a case-wide element keeps its value.
int last_int(vexis_file& file, const case_layout::group_def& group,
             const case_layout::element_def& element);
float last_float(vexis_file& file, const case_layout::group_def& group,
                 const case_layout::element_def& element);
std::string last_text(vexis_file& file, const case_layout::group_def& group,
                      const case_layout::element_def& element);

// The number of cells of an item group that hold anything; 0 for an empty
// group.
int cell_count(vexis_file& file, const case_layout::group_def& group);

bool is_free(std::string_view key_text);

// The item number of a key text: the decimal digits after its letter, as far
// as they go ("H0000012" gives 12). A number of more than seven digits is
// refused with std::runtime_error.
int item_number(const std::string& key_text);

// The keys of a group's cells, read as texts or kept as the file stores
// them.
class key_list {
  public:
    key_list(const std::vector<std::string>& texts) : texts(&texts) {}
    key_list(const stored_texts& fields) : fields(&fields) {}

    std::size_t size() const { return texts != nullptr ? texts->size() : fields->size(); }
    std::string_view operator[](std::size_t i) const {
        return texts != nullptr ? std::string_view((*texts)[i]) : (*fields)[i];
    }

  private:
    const std::vector<std::string>* texts = nullptr;
    const stored_texts* fields = nullptr;
};

// The 0-based cells of the keys of a group in the order of their keys, free
// cells left out; a key is looked up among the keys the cells were indexed
// from.
class key_cells {
  public:
    key_cells() = default;
    // A key that two cells hold is refused with std::runtime_error naming
    // it: of several such keys, the one whose second cell comes first.
    key_cells(key_list keys, const case_layout::group_def& group);

    // The cell of `keys` that holds the key, or -1.
    int find(key_list keys, std::string_view key) const;

  private:
    std::vector<int> cells;
};
key_cells cells_by_key(key_list keys, const case_layout::group_def& group);

// Whether the 0-based cell of `keys` exists and holds the key.
bool holds_key(key_list keys, int cell, std::string_view key);

// The 0-based cell that holds the key among the cells of `keys`, which
// `cells` indexes: the guessed cell when it holds the key, else the one found
// by key; -1 when no cell holds it.
int cell_of_key(std::string_view key, int guess, key_list keys, const key_cells& cells);

// The refusal of a key that two cells of the group hold.
std::runtime_error duplicate_key(const std::string& key_text, const case_layout::group_def& group);

// The cells of a group of one cell per item (or specification cell): the
// highest index in use, refused unless its last cell holds a key of the
// group or the free key. Every cell of such a group holds one, so a count
// beyond the cells that the file really holds, which read as blank, is
// refused before anything is sized by it.
int item_cell_count(vexis_file& file, const case_layout::group_def& group);

// Refuses the key of an item's cell (0-based) unless it is the group's key
// letter followed by the digits of a number.
void check_item_key(const std::string& key_text, const case_layout::group_def& group, int cell);

} // namespace case_element_reader
