// One container file: a typed wrapper over the container-file library.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/flumo_export.h"
#include "container/vexis_exception.h"

// Holds one container file, open or closed. Groups are sequences of cells
// numbered from 1; the read and write members move the values of one element
// over a range of cells (start, end, step), and in the two-range forms over a
// second range that runs fastest in the buffer. Library failures are thrown
// as vexis_exception.
//
// Copies share the library handle; the destructor does not close the file.
class FLUMO_API vexis_file {
  public:
    vexis_file();
    explicit vexis_file(const std::string& name);

    // Replaces the name only; neither closes nor reopens.
    void set_file(const std::string& name);
    std::string get_filename() const;
    bool is_open() const;

    // Opens the existing file with the access letter 'c', 'r' or 'u'.
    int open(char access);
    int open();
    int close();
    // Commits what was written since the last flush; nothing when not open.
    void flush();
    // Discards what was written since the last flush; the file stays open
    // and reads as it was then. Nothing when not open.
    void roll_back();
    // Begins the pending transaction as a write transaction now: until the
    // next flush or roll back no other writer can commit to the file.
    void begin_update();
    // A number that every committed write transaction of the file raises;
    // inside a pending transaction, the one it found.
    int get_change_stamp();
    // Whether the path has come to name another file than the one open
    // (another process replaced it by a rename, or removed it); false when
    // not open.
    bool was_replaced();

    std::string get_first_groupname();
    std::string get_next_groupname();
    void get_cel_name(std::string group, std::string& cel_name);
    int get_group_dim(std::string group);
    int get_maxdim_index(std::string group);
    // The declared size of each of the group's dimensions, 0 for a variable
    // last one.
    std::vector<int> get_group_sizes(std::string group);
    void get_element_names(std::string cel, std::vector<std::string>& names);
    int get_element_size(std::string element);
    // Number of values one cell of the element holds (the product of its
    // value dimensions).
    int get_element_value_count(std::string element);
    void get_element_type(std::string element, std::string& type);
    std::string get_first_int_attribute(std::string group);
    int get_int_attribute(std::string group, std::string attribute);
    int set_int_attribute(std::string group, std::string attribute, int& value);

    // The library's text of its most recent failure.
    static std::string get_last_error();

    void get_int_element(std::string group, std::string element, int start, int end, int step,
                         std::vector<int>& result);
    void get_float_element(std::string group, std::string element, int start, int end, int step,
                           std::vector<float>& result);
    void get_string_element(std::string group, std::string element, int start, int end, int step,
                            int width, std::vector<std::string>& result);
    void get_int_element(std::string group, std::string element, int start1, int end1, int step1,
                         int start2, int end2, int step2, std::vector<std::vector<int>>& result);
    void get_float_element(std::string group, std::string element, int start1, int end1, int step1,
                           int start2, int end2, int step2,
                           std::vector<std::vector<float>>& result);
    void get_string_element(std::string group, std::string element, int start1, int end1, int step1,
                            int start2, int end2, int step2, int width,
                            std::vector<std::vector<std::string>>& result);
    // Cells start1..end1 by start2..end2 in one block, row after row: the
    // value of cell (j, i) of the selection stands at j * columns + i. The
    // block must hold every value selected; nothing else is allocated.
    // The fields of cells start..end of a string element as the file holds
    // them, `width` bytes each, blank-padded and not trimmed, one after
    // another; the block must hold every field selected.
    void get_text_block(std::string group, std::string element, int start, int end, int width,
                        std::string& block);
    void get_float_block(std::string group, std::string element, int start1, int end1, int start2,
                         int end2, std::vector<float>& block);

    void write_int_elements(std::string group, std::string element, int start, int end, int step,
                            std::vector<int> values);
    // As the forms above, from values the caller keeps.
    void write_int_elements(const std::string& group, const std::string& element, int start,
                            int end, int step, std::span<const int> values);
    void write_float_elements(const std::string& group, const std::string& element, int start,
                              int end, int step, std::span<const float> values);
    void write_string_elements(const std::string& group, const std::string& element, int start,
                               int end, int step, int width, std::span<const std::string> values);
    void write_string_elements(const std::string& group, const std::string& element, int start,
                               int end, int step, int width,
                               std::span<const std::string_view> values);
    // Cells start..end of a string element from fields padded by the
    // caller, `width` bytes each, one after another, as get_text_block gives
    // them; the block must hold every field selected.
    void write_text_block(const std::string& group, const std::string& element, int start, int end,
                          int width, std::string_view block);
    void write_float_elements(std::string group, std::string element, int start, int end, int step,
                              std::vector<float> values);
    void write_float_elements(std::string group, std::string element, int start1, int end1,
                              int step1, int start2, int end2, int step2,
                              std::vector<std::vector<float>> values);
    void write_string_elements(std::string group, std::string element, int start, int end, int step,
                               int width, std::vector<std::string> values);
    void write_string_elements(std::string group, std::string element, int start1, int end1,
                               int step1, int start2, int end2, int step2, int width,
                               std::vector<std::vector<std::string>> values);

  private:
    static bool file_exists(std::string path);
    // Number of values one cell of the element holds.
    int element_value_count(const std::string& element);
    // The definitions that every write is checked against, asked of the
    // library once per element and group while the file is open (they only
    // change through a roll back).
    struct element_facts {
        int size = 0;
        int value_count = 0;
    };
    const element_facts& written_element(const std::string& element);
    int written_group_dims(const std::string& group);
    void forget_definitions();
    // Values a write over these ranges takes from its buffer.
    long long values_needed(const std::string& group, const std::string& element, long long cells1,
                            long long cells2);
    // Pads each text to the width (0: the element's own) and writes the
    // cells; a text longer than the width is refused.
    template <typename Text>
    void write_padded_texts(const std::string& group, const std::string& element, int start,
                            int end, int step, int width, std::span<const Text> values);
    template <typename Value>
    void read_one_range(const std::string& group, const std::string& element, int start, int end,
                        int step, std::vector<Value>& result, const char* too_small_text);
    // Reads the selection of the index triples into the buffer, which holds
    // `count` values.
    template <typename Value>
    void read_into(const std::string& group, const std::string& element, const int* ranges,
                   Value* buffer, std::size_t count);
    template <typename Value>
    void read_two_ranges(const std::string& group, const std::string& element, int start1, int end1,
                         int step1, int start2, int end2, int step2,
                         std::vector<std::vector<Value>>& result, const char* too_small_text);

    int32_t fd;
    std::string file_name;
    bool file_open;
    std::map<std::string, element_facts> written_elements;
    std::map<std::string, int> written_groups;
};
