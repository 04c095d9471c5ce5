// libFuzzer entry: takes arbitrary bytes as a container file, opens it for
// reading and for update, walks every group, cell, element and attribute,
// reads every element over every cell, and on the update handle writes a
// little and flushes. Any failure must be a clean nonzero return; every
// buffer is sized exactly, so an overrun is caught by AddressSanitizer, and
// a broken promise of the interface (a count beyond the room given, a text
// without its NUL) aborts.
#include "vexis_authoring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Bounds that keep one input's work and memory small whatever it declares.
constexpr int kMaxGroups = 64;
constexpr int kMaxDefinitions = 64;
constexpr int kMaxAttributes = 64;
constexpr std::int64_t kMaxReadBytes = 1 << 20;
constexpr int kMaxWrittenGroups = 3;
constexpr int kNameBuffer = VEXIS_NAME_LEN + 1;
constexpr int kCellRoom = 100;

void broken_promise(const char* what) {
    std::fprintf(stderr, "container library broke its interface: %s\n", what);
    std::abort();
}

void require(bool condition, const char* what) {
    if (!condition) {
        broken_promise(what);
    }
}

// A text buffer filled with a non-NUL byte, so that a missing terminator
// shows.
std::vector<char> text_buffer(std::size_t size) {
    return std::vector<char>(size, '\x7f');
}

std::string terminated_text(const std::vector<char>& buffer, const char* what) {
    const void* nul = std::memchr(buffer.data(), '\0', buffer.size());
    require(nul != nullptr, what);
    return std::string(buffer.data());
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Every failure must leave a terminated error text behind.
void check_error_text() {
    const int zero = 0;
    std::vector<char> text = text_buffer(VEXIS_ERROR_LEN);
    if (Vexerr(&zero, text.data()) == 0) {
        terminated_text(text, "Vexerr text without NUL");
    }
}

bool call_ok(int rc) {
    if (rc != 0) {
        check_error_text();
    }
    return rc == 0;
}

struct element_info {
    std::string name;
    char type = 0; // 'I', 'R' or 'C'
    int size = 0;  // bytes of one value
    std::int64_t values_per_cell = 1;
};

bool inquire_element(int& fd, const std::string& name, element_info& info) {
    std::vector<char> type = text_buffer(9);
    std::vector<char> text1 = text_buffer(17);
    std::vector<char> text2 = text_buffer(17);
    std::vector<char> text3 = text_buffer(65);
    int size = 0;
    int ndims = VEXIS_MAX_DIMS;
    std::vector<int> dims(VEXIS_MAX_DIMS, 0);
    if (!call_ok(Inqelm(&fd, name.c_str(), type.data(), &size, text1.data(), text2.data(),
                        text3.data(), &ndims, dims.data()))) {
        return false;
    }
    const std::string type_text = terminated_text(type, "Inqelm type without NUL");
    terminated_text(text1, "Inqelm text1 without NUL");
    terminated_text(text2, "Inqelm text2 without NUL");
    terminated_text(text3, "Inqelm text3 without NUL");
    require(ndims >= 0 && ndims <= VEXIS_MAX_DIMS, "Inqelm dimension count out of range");
    require(size > 0, "Inqelm value size not positive");

    // With no room for dimensions the count must still come back, and
    // nothing may be written.
    int no_room = 0;
    std::vector<char> type_again = text_buffer(9);
    if (call_ok(Inqelm(&fd, name.c_str(), type_again.data(), &size, text1.data(), text2.data(),
                       text3.data(), &no_room, nullptr))) {
        require(no_room == ndims, "Inqelm count differs with no room");
    }

    info.name = name;
    info.size = size;
    info.type = type_text == "INTEGER" ? 'I' : type_text == "REAL" ? 'R' : 'C';
    require(type_text == "INTEGER" || type_text == "REAL" || type_text == "CHAR",
            "Inqelm unknown type text");
    require(info.type == 'C' || size == 4, "numeric element not of 4 bytes");
    info.values_per_cell = 1;
    for (int k = 0; k < ndims; ++k) {
        require(dims[k] > 0, "Inqelm value dimension not positive");
        info.values_per_cell = std::min<std::int64_t>(info.values_per_cell * dims[k], 1 << 30);
    }
    return true;
}

std::vector<std::string> cell_elements(int& fd, const std::string& cell) {
    std::vector<std::string> names;
    int count = kCellRoom;
    std::vector<char> text = text_buffer(17 * kCellRoom);
    if (!call_ok(Inqcel3(&fd, cell.c_str(), &count, text.data()))) {
        return names;
    }
    require(count >= 0 && count <= kCellRoom, "Inqcel3 count beyond room");
    const std::string all = terminated_text(text, "Inqcel3 names without NUL");
    for (int i = 0; i < count && static_cast<std::size_t>(17 * i) < all.size(); ++i) {
        names.push_back(trimmed(all.substr(17 * i, 16)));
    }

    // A smaller room must hold the count to it and the text to its size.
    int one = 1;
    std::vector<char> small = text_buffer(17);
    if (call_ok(Inqcel3(&fd, cell.c_str(), &one, small.data()))) {
        require(one >= 0 && one <= 1, "Inqcel3 count beyond a room of one");
        terminated_text(small, "Inqcel3 names without NUL in a room of one");
    }
    return names;
}

struct group_info {
    std::string name;
    std::string cell;
    int ndims = 0;
    std::vector<int> dims;
    int maxidx = 0;
};

bool inquire_group(int& fd, const std::string& group, group_info& info) {
    std::vector<char> cell = text_buffer(kNameBuffer);
    int ndims = VEXIS_MAX_DIMS;
    std::vector<int> dims(VEXIS_MAX_DIMS, 0);
    std::vector<int> order(VEXIS_MAX_DIMS, 0);
    if (!call_ok(Inqgrp(&fd, group.c_str(), cell.data(), &ndims, dims.data(), order.data()))) {
        return false;
    }
    require(ndims >= 1 && ndims <= VEXIS_MAX_DIMS, "Inqgrp dimension count out of range");
    info.name = group;
    info.cell = trimmed(terminated_text(cell, "Inqgrp cell name without NUL"));
    info.ndims = ndims;
    info.dims.assign(dims.begin(), dims.begin() + ndims);

    // Rooms of zero and one, as the typed wrapper passes them.
    for (int room : {0, 1}) {
        int count = room;
        std::vector<int> few_dims(room);
        std::vector<int> few_order(room);
        std::vector<char> cell_again = text_buffer(kNameBuffer);
        if (call_ok(Inqgrp(&fd, group.c_str(), cell_again.data(), &count, few_dims.data(),
                           few_order.data()))) {
            require(count == ndims, "Inqgrp count differs with a smaller room");
        }
    }

    int maxidx = 0;
    if (call_ok(Inqmxi(&fd, group.c_str(), &maxidx))) {
        require(maxidx >= 0, "Inqmxi negative");
        info.maxidx = maxidx;
    }
    return true;
}

void walk_attributes(int& fd, const std::string& group) {
    std::vector<char> first = text_buffer(kNameBuffer);
    int first_value = 0;
    if (call_ok(Inqfia(&fd, group.c_str(), first.data(), &first_value))) {
        const std::string name = terminated_text(first, "Inqfia name without NUL");
        int value = 0;
        if (call_ok(Getiat(&fd, group.c_str(), name.c_str(), &value))) {
            require(value == first_value, "Getiat differs from Inqfia");
        }
    }
    for (int index = 0; index < kMaxAttributes; ++index) {
        std::vector<char> name = text_buffer(kNameBuffer);
        int value = 0;
        if (!call_ok(Vexinqiat(&fd, group.c_str(), index, name.data(), &value))) {
            break;
        }
        const std::string text = terminated_text(name, "Vexinqiat name without NUL");
        int again = 0;
        call_ok(Getiat(&fd, group.c_str(), text.c_str(), &again));
    }
    int value = 0;
    call_ok(Getiat(&fd, group.c_str(), "", &value));
}

// The ranges that select every cell of the group (the last dimension up to
// the highest index in use), shrunk until one element's values fit the
// memory bound.
std::vector<int> whole_group_ranges(const group_info& group, const element_info& element,
                                    std::int64_t& values) {
    std::vector<std::int64_t> counts(group.ndims);
    for (int k = 0; k < group.ndims; ++k) {
        const bool last = k == group.ndims - 1;
        counts[k] = std::max(0, last ? group.maxidx : group.dims[k]);
    }
    auto total_bytes = [&] {
        std::int64_t bytes = element.values_per_cell * element.size;
        for (std::int64_t n : counts) {
            bytes = std::min<std::int64_t>(bytes * n, kMaxReadBytes * 2);
        }
        return bytes;
    };
    while (total_bytes() > kMaxReadBytes) {
        auto largest = std::max_element(counts.begin(), counts.end());
        if (*largest <= 1) {
            break;
        }
        *largest /= 2;
    }
    std::vector<int> ranges(3 * VEXIS_MAX_DIMS, 1);
    values = total_bytes() > kMaxReadBytes ? 0 : element.values_per_cell;
    for (int k = 0; k < group.ndims; ++k) {
        ranges[3 * k + 1] = static_cast<int>(counts[k]);
        values *= counts[k];
    }
    return ranges;
}

int get_values(int& fd, const group_info& group, const element_info& element,
               const std::vector<int>& ranges, std::vector<unsigned char>& buffer) {
    static const int order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};
    int length = static_cast<int>(buffer.size());
    void* data = buffer.empty() ? nullptr : buffer.data();
    if (element.type == 'C') {
        return Getels(&fd, group.name.c_str(), element.name.c_str(), ranges.data(), order, &length,
                      static_cast<char*>(data));
    }
    return Getelt(&fd, group.name.c_str(), element.name.c_str(), ranges.data(), order, &length,
                  data);
}

// Reads every third index of every dimension, starting at the second, and
// checks each cell against the same cell of the whole read: both go through
// the same stored bytes, so they must agree.
void check_strided_read(int& fd, const group_info& group, const element_info& element,
                        const std::vector<int>& whole, const std::vector<unsigned char>& values) {
    constexpr int step = 3;
    std::vector<int> ranges = whole;
    std::vector<std::int64_t> counts(group.ndims);
    std::int64_t cells = 1;
    for (int k = 0; k < group.ndims; ++k) {
        const int end = whole[3 * k + 1];
        ranges[3 * k] = end >= 2 ? 2 : 1;
        ranges[3 * k + 2] = step;
        counts[k] = (end - ranges[3 * k]) / step + 1;
        cells *= counts[k];
    }
    const std::int64_t cell_bytes = element.values_per_cell * element.size;
    std::vector<unsigned char> strided(static_cast<std::size_t>(cells * cell_bytes));
    if (!call_ok(get_values(fd, group, element, ranges, strided))) {
        return;
    }
    for (std::int64_t cell = 0; cell < cells; ++cell) {
        // The cell's position in the whole read, in row order.
        std::int64_t rest = cell;
        std::int64_t position = 0;
        std::int64_t weight = 1;
        for (int k = group.ndims - 1; k >= 0; --k) {
            const std::int64_t index = ranges[3 * k] - 1 + (rest % counts[k]) * step;
            rest /= counts[k];
            position += index * weight;
            weight *= whole[3 * k + 1];
        }
        require(std::equal(strided.begin() + cell * cell_bytes,
                           strided.begin() + (cell + 1) * cell_bytes,
                           values.begin() + position * cell_bytes),
                "strided read differs from the whole read");
    }
}

// Reads the element over every cell; returns the values read (empty when
// the read failed or was out of bounds).
std::vector<unsigned char> read_element(int& fd, const group_info& group,
                                        const element_info& element, std::vector<int>& ranges) {
    std::int64_t values = 0;
    ranges = whole_group_ranges(group, element, values);
    if (values <= 0) {
        return {};
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(values * element.size));
    if (!call_ok(get_values(fd, group, element, ranges, buffer))) {
        return {};
    }
    // One byte short must fail and write nothing.
    std::vector<unsigned char> short_buffer(buffer.size() - 1, 0xa5);
    require(!call_ok(get_values(fd, group, element, ranges, short_buffer)),
            "read into a buffer one byte short succeeded");
    require(std::all_of(short_buffer.begin(), short_buffer.end(),
                        [](unsigned char b) { return b == 0xa5; }),
            "failed read wrote into the buffer");
    // An empty range reads nothing and succeeds.
    std::vector<int> empty = ranges;
    empty[3 * (group.ndims - 1)] = 1;
    empty[3 * (group.ndims - 1) + 1] = 0;
    std::vector<unsigned char> none;
    require(call_ok(get_values(fd, group, element, empty, none)), "empty range read failed");
    check_strided_read(fd, group, element, ranges, buffer);
    return buffer;
}

// On the update handle: writes the values back, appends one cell to a
// variable group, sets an attribute, and flushes.
void write_back(int& fd, const group_info& group, const element_info& element,
                const std::vector<int>& ranges, const std::vector<unsigned char>& values) {
    static const int order[VEXIS_MAX_DIMS] = {1, 2, 3, 4, 5};
    const char* g = group.name.c_str();
    const char* e = element.name.c_str();
    call_ok(Putelt(&fd, g, e, ranges.data(), order, values.data()));
    if (group.dims.back() == 0 && group.maxidx < (1 << 20)) {
        std::vector<int> append = ranges;
        append[3 * (group.ndims - 1)] = group.maxidx + 1;
        append[3 * (group.ndims - 1) + 1] = group.maxidx + 1;
        std::int64_t cells = 1;
        for (int k = 0; k + 1 < group.ndims; ++k) {
            cells *= std::max(0, append[3 * k + 1]);
        }
        const std::int64_t bytes = cells * element.values_per_cell * element.size;
        std::vector<unsigned char> appended(
            static_cast<std::size_t>(std::clamp<std::int64_t>(bytes, 0, kMaxReadBytes)),
            element.type == 'C' ? ' ' : 0);
        if (bytes > 0 && bytes <= kMaxReadBytes) {
            call_ok(Putelt(&fd, g, e, append.data(), order, appended.data()));
        }
    }
    const int value = 7;
    call_ok(Putiat(&fd, g, "FUZZ_MARK", &value));
    call_ok(Flsdat(&fd));
    int read_back = 0;
    call_ok(Getiat(&fd, g, "FUZZ_MARK", &read_back));
}

void walk_group(int& fd, const std::string& name, bool update, int& written) {
    group_info group;
    if (!inquire_group(fd, name, group)) {
        return;
    }
    walk_attributes(fd, name);
    bool wrote_here = false; // one element a group, in the first few groups
    for (const std::string& element_name : cell_elements(fd, group.cell)) {
        element_info element;
        if (!inquire_element(fd, element_name, element)) {
            continue;
        }
        std::vector<int> ranges;
        const std::vector<unsigned char> values = read_element(fd, group, element, ranges);
        if (update && !values.empty() && !wrote_here && written < kMaxWrittenGroups) {
            ++written;
            wrote_here = true;
            write_back(fd, group, element, ranges, values);
        }
    }
}

void walk_definitions(int& fd) {
    for (int index = 0; index < kMaxDefinitions; ++index) {
        std::vector<char> name = text_buffer(kNameBuffer);
        if (!call_ok(Vexinqelmdef(&fd, index, name.data()))) {
            break;
        }
        element_info element;
        inquire_element(fd, terminated_text(name, "Vexinqelmdef name without NUL"), element);
    }
    for (int index = 0; index < kMaxDefinitions; ++index) {
        std::vector<char> name = text_buffer(kNameBuffer);
        if (!call_ok(Vexinqceldef(&fd, index, name.data()))) {
            break;
        }
        cell_elements(fd, terminated_text(name, "Vexinqceldef name without NUL"));
    }
}

void walk_file(const std::string& path, char access) {
    int fd = 0;
    const char blank = ' ';
    if (!call_ok(Crevex(&fd, path.c_str(), path.c_str(), &blank, &access))) {
        return;
    }
    walk_definitions(fd);
    std::vector<char> group = text_buffer(kNameBuffer);
    std::vector<char> second = text_buffer(kNameBuffer);
    int written = 0;
    bool more = call_ok(Inqfst(&fd, group.data(), second.data()));
    for (int walked = 0; more && walked < kMaxGroups; ++walked) {
        const std::string name = terminated_text(group, "group name without NUL");
        terminated_text(second, "second group buffer without NUL");
        walk_group(fd, name, access == 'u', written);
        group = text_buffer(kNameBuffer);
        second = text_buffer(kNameBuffer);
        more = call_ok(Inqnxt(&fd, group.data(), second.data()));
    }
    if (call_ok(Clsvex(&fd))) {
        // The handle is closed now; using it again must fail cleanly.
        int maxidx = 0;
        require(!call_ok(Inqmxi(&fd, "ANY", &maxidx)), "closed handle still answers");
    }
}

const std::string& scratch_path() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/fuzz-container-" +
               std::to_string(getpid()) + ".vex";
    }();
    return path;
}

// Writes the input afresh, with no journal of an earlier input beside it.
bool put_input(const uint8_t* data, size_t size) {
    const std::string& path = scratch_path();
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::remove((path + suffix).c_str());
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool complete = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && complete;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (char access : {'r', 'u'}) {
        if (put_input(data, size)) {
            walk_file(scratch_path(), access);
        }
    }
    return 0;
}
