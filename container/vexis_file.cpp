/*
 * Puts a class around the vexis C library: it holds one file handle, turns failure codes into
 * exceptions and moves cell data between C buffers and standard containers. The name is set first,
 * open() fills the handle, and the later library calls go through it. Reads check that the
 * caller's container has room, fetch into a flat buffer and unpack it; writes check that enough
 * values are held, pack them and call Putelt. The writers keep looked-up definitions in two maps,
 * which open, close and roll_back empty because the definitions may differ afterwards.
 */
#include "container/vexis_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "container/regular_file.h"
#include "platform/vexis/vexis.h"

namespace {

// One byte more than a name, so that a name of full length still ends in a NUL.
constexpr int name_buffer_size = VEXIS_NAME_LEN + 1;
constexpr int max_cell_elements = 100;
constexpr int element_names_buffer_size = 1700;
// Passed unchanged to each Getelt, Getels and Putelt call, so reads and writes share one order of
// dimensions. The five entries need VEXIS_MAX_DIMS to be at least 5.
constexpr int dimension_order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};

// The failure of an access letter other than 'c', 'r' or 'u': a plain
// standard exception, deliberately not a runtime_error.
class invalid_access_letter : public std::exception {
  public:
    const char* what() const noexcept override { return "Invalid access modified argument"; }
};

// Index ranges as the library takes them: triples of (start, end, step), room
// for every dimension; unused triples select index 1.
struct index_ranges {
    std::array<int, 3 * VEXIS_MAX_DIMS> triples;

    // Callers with one range leave out the second, which then selects index 1 alone. A range of 1
    // to 10 by 3 is stored as 1, 10, 3 and then 1, 1, 1 for each further dimension.
    index_ranges(int start1, int end1, int step1, int start2 = 1, int end2 = 1, int step2 = 1) {
        triples.fill(1);
        triples[0] = start1;
        triples[1] = end1;
        triples[2] = step1;
        triples[3] = start2;
        triples[4] = end2;
        triples[5] = step2;
    }
    const int* data() const { return triples.data(); }
};

// Number of indexes a range selects; the step must not be 0.
long long count_range(int start, int end, int step) {
    if (step == 0) {
        throw vexis_exception("vexis_file: the step of an index range must not be 0");
    }
    // Widened before the subtraction, so that distant int bounds cannot overflow. From 1 to 10 by
    // 3 gives 9 / 3 + 1 = 4, the indexes 1, 4, 7 and 10; from 10 to 1 by -3 gives -9 / -3 + 1 = 4
    // as well.
    long long n = (static_cast<long long>(end) - start) / step + 1;
    // From 10 to 1 by 1 gives -9 + 1 = -8, which is reported as no cells, so callers can compare
    // sizes with the result directly.
    return n < 0 ? 0 : n;
}

// A string field without its trailing blanks and NULs.
std::string trim_field(const char* field, size_t width) {
    // Works back from the end, so leading and inner blanks stay: a field of width 6 holding "A B"
    // and three blanks gives "A B", and a field of blanks alone gives an empty string. The width
    // bounds the scan because a full field has no NUL after it.
    size_t length = width;
    while (length > 0 && (field[length - 1] == ' ' || field[length - 1] == '\0')) {
        --length;
    }
    return std::string(field, length);
}

// Appends the string left-justified and blank-padded to the width; false when
// it is longer than the width.
bool append_padded(std::string& buffer, std::string_view value, size_t width) {
    // Tested before anything is appended, so a refused value leaves the buffer as it was. A value
    // of exactly the width is taken and gets no blanks.
    if (value.size() > width) {
        return false;
    }
    buffer += value;
    buffer.append(width - value.size(), ' ');
    return true;
}

// The library takes a length as int. With four-byte values, 536,870,912 of them make 2,147,483,648
// bytes, one more than an int holds, and are refused here instead of wrapping to a negative
// length.
int buffer_length(size_t bytes) {
    if (bytes > static_cast<size_t>(INT32_MAX)) {
        throw vexis_exception("vexis_file: the selection is too large for one read");
    }
    return static_cast<int>(bytes);
}

// Thrown by both string writers when append_padded finds a value longer than its field.
const char* const too_long_string_text = "write_string_elements(): error during strncpy_s";

} // namespace

// Neither constructor touches the disk; the file is looked for when open() is called.
vexis_file::vexis_file() : fd(0), file_name(), file_open(false) {}

vexis_file::vexis_file(const std::string& name) : fd(0), file_name(name), file_open(false) {}

// Changes the stored name alone. A file already open stays open under its handle, but error
// messages name the new one from here on, and the next open() uses it.
void vexis_file::set_file(const std::string& name) {
    file_name = name;
}

std::string vexis_file::get_filename() const {
    return file_name;
}

bool vexis_file::is_open() const {
    return file_open;
}

// Tells a missing file apart from one that cannot be examined: the first gives false, while
// another error, such as a directory that may not be searched, is thrown, so that it is not
// mistaken for absence.
bool vexis_file::file_exists(std::string path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("cannot test the existence of a file", path, error);
    }
    return std::filesystem::exists(status);
}

int vexis_file::open(char access) {
    // Cleared before any check, so that an open that throws leaves is_open() false. The kept
    // definitions go too, since they describe whatever was open before.
    file_open = false;
    forget_definitions();
    if (access != 'c' && access != 'r' && access != 'u') {
        throw invalid_access_letter();
    }
    // Applies to all three access letters, so 'c' also needs a file that is already there.
    if (!file_exists(file_name)) {
        throw vexis_exception("Error: " + file_name + " does not exist");
    }
    // The library would wait for good on a FIFO.
    if (const std::string refusal = not_regular_file_refusal(file_name); !refusal.empty()) {
        throw vexis_exception("Error: " + refusal);
    }
    const char blank = ' ';
    // The library takes its arguments by address; access is a single character here, not a string
    // with a NUL at its end.
    if (Crevex(&fd, file_name.c_str(), file_name.c_str(), &blank, &access) != 0) {
        // The exception fetches the library's most recent failure text as it is built, so no other
        // library call may come between a failed call and its throw. The same holds for each throw
        // of this form below.
        throw vexis_exception(*this);
    }
    // Set only after the library has accepted the file; flush, roll_back and was_replaced depend
    // on this flag.
    file_open = true;
    return 0;
}

int vexis_file::open() {
    return open('u');
}

int vexis_file::close() {
    // When this fails, the exception leaves the flag and the kept definitions as they were, so the
    // object still counts as open. The return value is 0 whenever the method returns.
    if (Clsvex(&fd) != 0) {
        throw vexis_exception(*this);
    }
    file_open = false;
    forget_definitions();
    return 0;
}

void vexis_file::flush() {
    if (!file_open) {
        return;
    }
    // Flsdat is reached only after Flsdef has succeeded; a failure of the first leaves the second
    // uncalled.
    if (Flsdef(&fd) != 0) {
        throw vexis_exception(*this);
    }
    if (Flsdat(&fd) != 0) {
        throw vexis_exception(*this);
    }
}

void vexis_file::roll_back() {
    if (!file_open) {
        return;
    }
    // Dropped before the library is called, so they are gone even when the rollback fails:
    // definitions made since the last commit point may no longer exist. The next write looks them
    // up again.
    forget_definitions();
    if (Rbkvex(&fd) != 0) {
        // After a failed rollback the object counts as closed, so later flush and roll_back calls
        // return without touching the library. The handle itself is not closed here.
        file_open = false;
        throw vexis_exception(*this);
    }
}

void vexis_file::begin_update() {
    // Unlike flush and roll_back, this does not look at file_open: the call goes to the library in
    // any state, and a nonzero code is thrown.
    if (Lckvex(&fd) != 0) {
        throw vexis_exception(*this);
    }
}

int vexis_file::get_change_stamp() {
    int stamp = 0;
    if (Inqstm(&fd, &stamp) != 0) {
        throw vexis_exception(*this);
    }
    return stamp;
}

bool vexis_file::was_replaced() {
    // A file that is not open is reported as not replaced, without asking the library.
    if (!file_open) {
        return false;
    }
    int replaced = 0;
    if (Inqrpl(&fd, &replaced) != 0) {
        throw vexis_exception(*this);
    }
    return replaced != 0;
}

// Begins a walk over the groups that get_next_groupname continues. No position is kept in this
// class, since the handle is all that both calls pass in. Of the two names that the library fills,
// the second is dropped.
std::string vexis_file::get_first_groupname() {
    char group[name_buffer_size] = {};
    char second[name_buffer_size] = {};
    if (Inqfst(&fd, group, second) != 0) {
        throw vexis_exception(*this);
    }
    return std::string(group, strnlen(group, sizeof group));
}

std::string vexis_file::get_next_groupname() {
    char group[name_buffer_size] = {};
    char second[name_buffer_size] = {};
    // Every nonzero code is thrown, with no separate result for the end of the walk, so a caller's
    // loop must be ready for an exception here.
    if (Inqnxt(&fd, group, second) != 0) {
        throw vexis_exception(*this);
    }
    return std::string(group, strnlen(group, sizeof group));
}

void vexis_file::get_cel_name(std::string group, std::string& cel_name) {
    char cell[name_buffer_size] = {};
    int dims[VEXIS_MAX_DIMS] = {};
    int order[VEXIS_MAX_DIMS] = {};
    int count = 0;
    int code = Inqgrp(&fd, group.c_str(), cell, &count, dims, order);
    // Assigned before the code is checked, so the caller's string changes even when this throws.
    // It receives the full VEXIS_NAME_LEN characters, padding or NULs included, where the group
    // names above stop at the first NUL.
    cel_name.assign(cell, VEXIS_NAME_LEN);
    if (code != 0) {
        throw vexis_exception(*this);
    }
}

int vexis_file::get_group_dim(std::string group) {
    char cell[name_buffer_size] = {};
    int dims[VEXIS_MAX_DIMS] = {};
    int order[VEXIS_MAX_DIMS] = {};
    int count = 1;
    if (Inqgrp(&fd, group.c_str(), cell, &count, dims, order) != 0) {
        throw vexis_exception(*this);
    }
    // The value that the library left in count, which went in as 1; written_group_dims keeps it to
    // decide whether a second range matters.
    return count;
}

std::vector<int> vexis_file::get_group_sizes(std::string group) {
    char cell[name_buffer_size] = {};
    int dims[VEXIS_MAX_DIMS] = {};
    int order[VEXIS_MAX_DIMS] = {};
    int count = VEXIS_MAX_DIMS;
    if (Inqgrp(&fd, group.c_str(), cell, &count, dims, order) != 0) {
        throw vexis_exception(*this);
    }
    // The clamp keeps the copy inside dims whatever count comes back: a negative count gives an
    // empty vector, and one above VEXIS_MAX_DIMS gives that many sizes.
    return std::vector<int>(dims, dims + std::clamp(count, 0, VEXIS_MAX_DIMS));
}

int vexis_file::get_maxdim_index(std::string group) {
    int max_index = 0;
    if (Inqmxi(&fd, group.c_str(), &max_index) != 0) {
        throw vexis_exception(*this);
    }
    return max_index;
}

// Appends to names without clearing it, so a caller who reuses a vector gets the new names after
// the old ones.
void vexis_file::get_element_names(std::string cel, std::vector<std::string>& names) {
    char buffer[element_names_buffer_size + 1] = {};
    int count = max_cell_elements;
    if (Inqcel3(&fd, cel.c_str(), &count, buffer) != 0) {
        throw vexis_exception(*this);
    }
    if (count > max_cell_elements) {
        count = max_cell_elements;
    }
    // The buffer has one byte more than is scanned, and the text ends at the first NUL or at the
    // buffer size. A count larger than the text can back therefore ends the loop early instead of
    // giving empty names.
    const std::string text(buffer, strnlen(buffer, element_names_buffer_size));
    for (int i = 0; i < count; ++i) {
        // Names stand at a fixed distance of a name and one separating character, so name i starts
        // at i * (VEXIS_NAME_LEN + 1). The separator is left out, while blanks that pad a short
        // name stay in the result.
        const size_t offset = static_cast<size_t>(name_buffer_size) * i;
        if (offset >= text.size()) {
            break;
        }
        names.push_back(text.substr(offset, VEXIS_NAME_LEN));
    }
}

int vexis_file::get_element_size(std::string element) {
    char type[name_buffer_size] = {};
    char text1[17] = {};
    char text2[17] = {};
    char text3[65] = {};
    int dims[VEXIS_MAX_DIMS] = {};
    int count = VEXIS_MAX_DIMS;
    int size = 0;
    if (Inqelm(&fd, element.c_str(), type, &size, text1, text2, text3, &count, dims) != 0) {
        throw vexis_exception(*this);
    }
    // The string methods take this as the field width when they are given a width of 0.
    return size;
}

void vexis_file::get_element_type(std::string element, std::string& type) {
    char type_text[9] = {};
    char text1[17] = {};
    char text2[17] = {};
    char text3[65] = {};
    int dims[VEXIS_MAX_DIMS] = {};
    int count = 0;
    int size = 0;
    if (Inqelm(&fd, element.c_str(), type_text, &size, text1, text2, text3, &count, dims) != 0) {
        throw vexis_exception(*this);
    }
    // Bounded by the array, so a type text that fills all of it is still read without running past
    // its end.
    type.assign(type_text, strnlen(type_text, sizeof type_text));
}

int vexis_file::element_value_count(const std::string& element) {
    char type[name_buffer_size] = {};
    char text1[17] = {};
    char text2[17] = {};
    char text3[65] = {};
    int dims[VEXIS_MAX_DIMS] = {};
    int count = VEXIS_MAX_DIMS;
    int size = 0;
    if (Inqelm(&fd, element.c_str(), type, &size, text1, text2, text3, &count, dims) != 0) {
        throw vexis_exception(*this);
    }
    long long values = 1;
    for (int i = 0; i < count && i < VEXIS_MAX_DIMS; ++i) {
        // A dimension that is not positive counts as 1, so that it does not turn the product into
        // 0. Dimensions 3 and 2 give 6 values in each cell; an element without dimensions gives 1.
        values *= dims[i] > 0 ? dims[i] : 1;
    }
    return static_cast<int>(values);
}

int vexis_file::get_element_value_count(std::string element) {
    return element_value_count(element);
}

// Asks the library on the first use of an element and answers from the map afterwards, so that
// many small writes do not repeat the inquiry. The reference points into the map and ends with
// forget_definitions().
const vexis_file::element_facts& vexis_file::written_element(const std::string& element) {
    auto found = written_elements.find(element);
    if (found == written_elements.end()) {
        // Both inquiries finish before the entry is made, so a lookup that throws leaves nothing
        // half-filled behind.
        const element_facts facts{get_element_size(element), element_value_count(element)};
        found = written_elements.emplace(element, facts).first;
    }
    return found->second;
}

int vexis_file::written_group_dims(const std::string& group) {
    auto found = written_groups.find(group);
    if (found == written_groups.end()) {
        found = written_groups.emplace(group, get_group_dim(group)).first;
    }
    return found->second;
}

// Must run whenever the definitions behind the handle may have changed; otherwise the writers
// would check sizes against stale ones.
void vexis_file::forget_definitions() {
    written_elements.clear();
    written_groups.clear();
}

long long vexis_file::values_needed(const std::string& group, const std::string& element,
                                    long long cells1, long long cells2) {
    // A group of one dimension ignores the second range: each cell gives all
    // values of its element.
    const long long cells = written_group_dims(group) >= 2 ? cells1 * cells2 : cells1;
    return cells * written_element(element).value_count;
}

std::string vexis_file::get_first_int_attribute(std::string group) {
    char attribute[name_buffer_size] = {};
    int value = 0;
    if (Inqfia(&fd, group.c_str(), attribute, &value) != 0) {
        throw vexis_exception(*this);
    }
    return std::string(attribute, strnlen(attribute, sizeof attribute));
}

int vexis_file::get_int_attribute(std::string group, std::string attribute) {
    int value = 0;
    if (Getiat(&fd, group.c_str(), attribute.c_str(), &value) != 0) {
        throw vexis_exception(*this);
    }
    return value;
}

// The library wants an address, so value comes by reference. The result is 0 whenever the method
// returns, because a failure is thrown.
int vexis_file::set_int_attribute(std::string group, std::string attribute, int& value) {
    if (Putiat(&fd, group.c_str(), attribute.c_str(), &value) != 0) {
        throw vexis_exception(*this);
    }
    return 0;
}

std::string vexis_file::get_last_error() {
    char text[VEXIS_ERROR_LEN] = {};
    const int zero = 0;
    int code = Vexerr(&zero, text);
    if (code != 0) {
        // Returned as text, not thrown: this method supplies the message of a vexis_exception, and
        // throwing one here would ask for that message again.
        return "Error during Vexerr()! return code: " + std::to_string(code);
    }
    return std::string(text, strnlen(text, sizeof text));
}

template <typename Value>
void vexis_file::read_into(const std::string& group, const std::string& element, const int* ranges,
                           Value* buffer, std::size_t count) {
    // The length is counted in bytes and covers the caller's whole buffer, not just the selection,
    // so callers must make sure beforehand that the selection fits.
    int length = buffer_length(sizeof(Value) * count);
    if (Getelt(&fd, group.c_str(), element.c_str(), ranges, dimension_order, &length, buffer) !=
        0) {
        throw vexis_exception(*this);
    }
}

template <typename Value>
void vexis_file::read_one_range(const std::string& group, const std::string& element, int start,
                                int end, int step, std::vector<Value>& result,
                                const char* too_small_text) {
    // Compares the room with the cells selected. The caller sizes the result before the call,
    // since it is not grown here; a larger one is allowed and is passed on at its full size.
    if (static_cast<long long>(result.size()) < count_range(start, end, step)) {
        throw vexis_exception(too_small_text);
    }
    index_ranges ranges(start, end, step);
    read_into(group, element, ranges.data(), result.data(), result.size());
}

void vexis_file::get_int_element(std::string group, std::string element, int start, int end,
                                 int step, std::vector<int>& result) {
    read_one_range(group, element, start, end, step, result,
                   "get_int_element: resarray is too small");
}

void vexis_file::get_float_element(std::string group, std::string element, int start, int end,
                                   int step, std::vector<float>& result) {
    read_one_range(group, element, start, end, step, result,
                   "get_float_element: resarray is too small");
}

void vexis_file::get_string_element(std::string group, std::string element, int start, int end,
                                    int step, int width, std::vector<std::string>& result) {
    if (static_cast<long long>(result.size()) < count_range(start, end, step)) {
        throw vexis_exception("get_string_element: resarray is too small");
    }
    // Zero means the element's own size, asked from the library on each call; the reads do not use
    // the definitions kept for the writers.
    if (width == 0) {
        width = get_element_size(element);
    }
    if (width <= 0) {
        throw vexis_exception("get_string_element: invalid string width");
    }
    index_ranges ranges(start, end, step);
    // Starts as NULs, so a field that the library does not fill comes out of trim_field as an
    // empty string. Twenty results of width 8 take 160 bytes, and one more follows them.
    std::vector<char> buffer(static_cast<size_t>(width) * result.size() + 1, '\0');
    int length = buffer_length(buffer.size());
    if (Getels(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order, &length,
               buffer.data()) != 0) {
        throw vexis_exception(*this);
    }
    // Runs over the whole result, so entries past the selection are overwritten too. Field k
    // starts at k * width.
    for (size_t k = 0; k < result.size(); ++k) {
        result[k] = trim_field(buffer.data() + k * width, static_cast<size_t>(width));
    }
}

template <typename Value>
void vexis_file::read_two_ranges(const std::string& group, const std::string& element, int start1,
                                 int end1, int step1, int start2, int end2, int step2,
                                 std::vector<std::vector<Value>>& result,
                                 const char* too_small_text) {
    const long long p = count_range(start1, end1, step1);
    const long long q = count_range(start2, end2, step2);
    if (p <= 0) {
        return; // no cells selected: nothing to read, and no room needed
    }
    // The row count is tested first: p is at least 1 here, so once that test passes there is a
    // first row for front() to refer to.
    if (static_cast<long long>(result.size()) < p ||
        static_cast<long long>(result.front().size()) < q) {
        throw vexis_exception(too_small_text);
    }
    const size_t rows = result.size();
    // The first row sets the width of the flat buffer for all rows. With 4 columns, result[2][1]
    // is taken from place 2 * 4 + 1 = 9.
    const size_t columns = result.front().size();
    std::vector<Value> buffer(rows * columns);
    index_ranges ranges(start1, end1, step1, start2, end2, step2);
    read_into(group, element, ranges.data(), buffer.data(), buffer.size());
    for (size_t j = 0; j < rows; ++j) {
        // Shorter rows are widened to the first row's length before the copy; a longer row keeps
        // its values beyond that length.
        if (result[j].size() < columns) {
            result[j].resize(columns);
        }
        for (size_t i = 0; i < columns; ++i) {
            result[j][i] = buffer[j * columns + i];
        }
    }
}

void vexis_file::get_int_element(std::string group, std::string element, int start1, int end1,
                                 int step1, int start2, int end2, int step2,
                                 std::vector<std::vector<int>>& result) {
    read_two_ranges(group, element, start1, end1, step1, start2, end2, step2, result,
                    "get_int_element: resarray is too small");
}

void vexis_file::get_float_element(std::string group, std::string element, int start1, int end1,
                                   int step1, int start2, int end2, int step2,
                                   std::vector<std::vector<float>>& result) {
    read_two_ranges(group, element, start1, end1, step1, start2, end2, step2, result,
                    "get_float_element: resarray is too small");
}

void vexis_file::get_text_block(std::string group, std::string element, int start, int end,
                                int width, std::string& block) {
    if (width <= 0) {
        throw vexis_exception("get_text_block: invalid string width");
    }
    // The caller sizes the block beforehand: cells 1 to 50 of width 8 need 400 bytes. The fields
    // are read straight into it and stay as the library gives them, blanks included, where
    // get_string_element cuts each one out and trims it.
    if (static_cast<long long>(block.size()) < count_range(start, end, 1) * width) {
        throw vexis_exception("get_text_block: the block is too small");
    }
    index_ranges ranges(start, end, 1);
    int length = buffer_length(block.size());
    if (Getels(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order, &length,
               block.data()) != 0) {
        throw vexis_exception(*this);
    }
}

void vexis_file::get_float_block(std::string group, std::string element, int start1, int end1,
                                 int start2, int end2, std::vector<float>& block) {
    // Cells 1 to 10 by 1 to 4 need room for 40 values. They are read straight into the caller's
    // block, with no buffer between as in read_two_ranges.
    const long long cells = count_range(start1, end1, 1) * count_range(start2, end2, 1);
    if (static_cast<long long>(block.size()) < cells) {
        throw vexis_exception("get_float_block: the block is too small");
    }
    index_ranges ranges(start1, end1, 1, start2, end2, 1);
    read_into(group, element, ranges.data(), block.data(), block.size());
}

void vexis_file::get_string_element(std::string group, std::string element, int start1, int end1,
                                    int step1, int start2, int end2, int step2, int width,
                                    std::vector<std::vector<std::string>>& result) {
    const long long p = count_range(start1, end1, step1);
    const long long q = count_range(start2, end2, step2);
    if (p <= 0) {
        // Returning here also keeps front() below away from an empty result.
        return; // no cells selected: nothing to read, and no room needed
    }
    if (static_cast<long long>(result.size()) < p ||
        static_cast<long long>(result.front().size()) < q) {
        throw vexis_exception("get_string_element: resarray is too small");
    }
    if (width == 0) {
        width = get_element_size(element);
    }
    if (width <= 0) {
        throw vexis_exception("get_string_element: invalid string width");
    }
    const size_t rows = result.size();
    const size_t columns = result.front().size();
    // One flat run of fields, row after row: with 4 columns and width 8, the text for result[2][1]
    // starts at (2 * 4 + 1) * 8 = 72.
    std::vector<char> buffer(rows * columns * width, '\0');
    index_ranges ranges(start1, end1, step1, start2, end2, step2);
    int length = buffer_length(buffer.size());
    if (Getelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order, &length,
               buffer.data()) != 0) {
        throw vexis_exception(*this);
    }
    for (size_t j = 0; j < rows; ++j) {
        if (result[j].size() < columns) {
            result[j].resize(columns);
        }
        for (size_t i = 0; i < columns; ++i) {
            result[j][i] =
                trim_field(buffer.data() + (j * columns + i) * width, static_cast<size_t>(width));
        }
    }
}

namespace {

// Guards each Putelt call: the library gets a bare pointer without a length, so too few values
// would make it read past their end. More values than needed are accepted. Holding 3 where 4 are
// needed throws a std::runtime_error, which a handler for vexis_exception alone does not catch.
void require_values(long long held, long long needed, const char* operation) {
    if (held < needed) {
        throw std::runtime_error(std::string(operation) + ": the values hold " +
                                 std::to_string(held) + " entries, the selection needs " +
                                 std::to_string(needed));
    }
}

} // namespace

void vexis_file::write_int_elements(std::string group, std::string element, int start, int end,
                                    int step, std::vector<int> values) {
    // The explicit span selects the overload that does the work; passing the vector itself would
    // choose this method again. The float and string forms below forward in the same way.
    write_int_elements(group, element, start, end, step, std::span<const int>(values));
}

void vexis_file::write_float_elements(std::string group, std::string element, int start, int end,
                                      int step, std::vector<float> values) {
    write_float_elements(group, element, start, end, step, std::span<const float>(values));
}

void vexis_file::write_string_elements(std::string group, std::string element, int start, int end,
                                       int step, int width, std::vector<std::string> values) {
    write_string_elements(group, element, start, end, step, width,
                          std::span<const std::string>(values));
}

void vexis_file::write_int_elements(const std::string& group, const std::string& element, int start,
                                    int end, int step, std::span<const int> values) {
    const long long cells = count_range(start, end, step);
    // The second count is 1 because index_ranges selects the single index 1 in the dimensions that
    // are not given. Four cells of an element with 3 values need 12 entries.
    require_values(static_cast<long long>(values.size()), values_needed(group, element, cells, 1),
                   "write_int_elements");
    index_ranges ranges(start, end, step);
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order,
               values.data()) != 0) {
        throw vexis_exception(*this);
    }
}

void vexis_file::write_float_elements(const std::string& group, const std::string& element,
                                      int start, int end, int step, std::span<const float> values) {
    const long long cells = count_range(start, end, step);
    require_values(static_cast<long long>(values.size()), values_needed(group, element, cells, 1),
                   "write_float_elements");
    index_ranges ranges(start, end, step);
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order,
               values.data()) != 0) {
        throw vexis_exception(*this);
    }
}

void vexis_file::write_float_elements(std::string group, std::string element, int start1, int end1,
                                      int step1, int start2, int end2, int step2,
                                      std::vector<std::vector<float>> values) {
    const long long p = count_range(start1, end1, step1);
    const long long q = count_range(start2, end2, step2);
    std::vector<float> buffer;
    for (const std::vector<float>& row : values) {
        // Rows are joined end to end without padding, and the check below looks at their total
        // alone. Each row must therefore have its full length for the values after it to land in
        // their own cells.
        buffer.insert(buffer.end(), row.begin(), row.end());
    }
    require_values(static_cast<long long>(buffer.size()), values_needed(group, element, p, q),
                   "write_float_elements");
    index_ranges ranges(start1, end1, step1, start2, end2, step2);
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order,
               buffer.data()) != 0) {
        throw vexis_exception(*this);
    }
}

void vexis_file::write_string_elements(const std::string& group, const std::string& element,
                                       int start, int end, int step, int width,
                                       std::span<const std::string> values) {
    // Both span forms share one template, so strings and string views are padded and checked
    // alike.
    write_padded_texts(group, element, start, end, step, width, values);
}

void vexis_file::write_string_elements(const std::string& group, const std::string& element,
                                       int start, int end, int step, int width,
                                       std::span<const std::string_view> values) {
    write_padded_texts(group, element, start, end, step, width, values);
}

void vexis_file::write_text_block(const std::string& group, const std::string& element, int start,
                                  int end, int width, std::string_view block) {
    const long long cells = count_range(start, end, 1);
    if (width <= 0) {
        throw std::runtime_error("write_string_elements(): invalid string width");
    }
    // Counts whole fields, so a rest shorter than the width does not count: 35 characters of width
    // 10 hold 3. The fields must already be padded to the width, because the block goes to the
    // library as it is.
    require_values(static_cast<long long>(block.size() / static_cast<std::size_t>(width)),
                   values_needed(group, element, cells, 1), "write_text_block");
    index_ranges ranges(start, end, 1);
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order, block.data()) !=
        0) {
        throw vexis_exception(*this);
    }
}

template <typename Text>
void vexis_file::write_padded_texts(const std::string& group, const std::string& element, int start,
                                    int end, int step, int width, std::span<const Text> values) {
    const long long cells = count_range(start, end, step);
    if (width == 0) {
        // Taken from the kept definitions, so repeated writes to one element ask the library for
        // its size once.
        width = written_element(element).size;
    }
    if (width <= 0) {
        throw std::runtime_error("write_string_elements(): invalid string width");
    }
    std::string buffer;
    buffer.reserve(static_cast<size_t>(width) * values.size() + 1);
    // All values are packed before the library is called, so one that is too long throws with
    // nothing written. With width 4, "ab" and "abcd" become "ab", two blanks and "abcd".
    for (const Text& value : values) {
        if (!append_padded(buffer, value, static_cast<size_t>(width))) {
            throw std::runtime_error(too_long_string_text);
        }
    }
    require_values(static_cast<long long>(values.size()), values_needed(group, element, cells, 1),
                   "write_string_elements");
    index_ranges ranges(start, end, step);
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order,
               buffer.c_str()) != 0) {
        throw vexis_exception(*this);
    }
}

void vexis_file::write_string_elements(std::string group, std::string element, int start1, int end1,
                                       int step1, int start2, int end2, int step2, int width,
                                       std::vector<std::vector<std::string>> values) {
    const long long p = count_range(start1, end1, step1);
    const long long q = count_range(start2, end2, step2);
    if (width == 0) {
        width = written_element(element).size;
    }
    if (width <= 0) {
        throw std::runtime_error("write_string_elements(): invalid string width");
    }
    // The first row sets the number of columns. No rows at all give 0, which also avoids calling
    // front() on an empty vector.
    const size_t columns = values.empty() ? 0 : values.front().size();
    std::string buffer;
    buffer.reserve(static_cast<size_t>(width) * values.size() * columns + 1);
    for (const std::vector<std::string>& row : values) {
        // Each row gives exactly this many fields, so later rows keep their place: a shorter row
        // is filled up with blank fields, and entries of a longer row beyond the columns are left
        // out. Rows a, b, c and d of width 1 become "abcd" and two blanks.
        for (size_t i = 0; i < columns; ++i) {
            const std::string& value = i < row.size() ? row[i] : std::string();
            if (!append_padded(buffer, value, static_cast<size_t>(width))) {
                throw std::runtime_error(too_long_string_text);
            }
        }
    }
    // Counts the packed fields, including the blank ones that fill short rows, so these count as
    // values held.
    require_values(static_cast<long long>(values.size() * columns),
                   values_needed(group, element, p, q), "write_string_elements");
    index_ranges ranges(start1, end1, step1, start2, end2, step2);
    if (Putelt(&fd, group.c_str(), element.c_str(), ranges.data(), dimension_order,
               buffer.c_str()) != 0) {
        throw vexis_exception(*this);
    }
}
