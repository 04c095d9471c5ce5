// The C entry points: the handle table, argument checks, and the failure
// text that Vexerr hands out.
#include "vexis.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "vexis_authoring.h"
#include "vexis_container.h"
#include "vexis_testing.h"

using vexis::container;
using vexis::failure;

namespace {

// Calls from C arrive as raw pointers and leave as return codes; between the two, each call is
// checked and handed to a container object. Most entries run their body inside guarded, which
// holds this one mutex for the whole call, so threads take turns even when they use different
// files. In the body, file_of turns the handle into its container and checked_name vets the names.
// The handle table, the last failure text and the write counters belong to the whole process and
// are touched only under the mutex. A handle lives from Crevex or Vexcreate until Clsvex, or a
// failed Rbkvex, takes it out of the table.
std::mutex library_mutex;
// A call that succeeds leaves this text alone, so it describes the last failure however many
// successes came after it.
std::string last_failure_text = "no failure";
// Open files by handle. Handles are never reused, so a stale handle fails
// instead of reaching another file.
std::map<int, std::unique_ptr<container>> open_files;
// Counting starts at 1, so a handle variable that still holds 0 never matches an open file.
int next_handle = 1;
// -1 turns the test hook off; from 0 up it is the number of write calls still to let through
// before one fails.
int writes_before_failure = -1;
int write_calls = 0;

// Runs a body under the library mutex and turns its exceptions into a return code and a failure
// text, since none of them may travel into a C caller. The mutex is not recursive: a body must use
// the helpers and the container, never another entry point, or the thread would block on itself.
template <class Body> int guarded(Body&& body) {
    std::lock_guard<std::mutex> lock(library_mutex);
    try {
        body();
        return 0;
    } catch (const failure& f) {
        last_failure_text = f.what();
        return f.code();
    } catch (const std::bad_alloc&) {
        last_failure_text = "out of memory";
        return vexis::storage_failure;
    } catch (const std::exception& e) {
        // The remaining standard exceptions carry no code of their own, so they are reported as
        // storage failures with their own text.
        last_failure_text = e.what();
        return vexis::storage_failure;
    }
}

// Hands the pointer back so that a check and its use fit in one expression. The word passed in
// ends up in the failure text, as in "no file handle given".
template <class T> T* required(T* pointer, const char* what) {
    if (pointer == nullptr) {
        throw failure(vexis::bad_argument, std::string("no ") + what + " given");
    }
    return pointer;
}

// The reference stays good only while the handle is in the table and the mutex is held; Clsvex
// must not touch it after erasing the entry.
container& file_of(const int* fd) {
    auto found = open_files.find(*required(fd, "file handle"));
    if (found == open_files.end()) {
        throw failure(vexis::not_found,
                      "handle " + std::to_string(*fd) + " is not an open container file");
    }
    return *found->second;
}

// Takes ownership of a file that is already open, so an open that fails uses up no handle.
int add_file(std::unique_ptr<container> file) {
    // Stops before the increment below would overflow a signed int; the last handle given out is
    // 2147483646.
    if (next_handle == INT_MAX) {
        throw failure(vexis::storage_failure, "no more file handles");
    }
    open_files[next_handle] = std::move(file);
    return next_handle++;
}

// Writes a name NUL-terminated into a 17-byte buffer.
void put_name(char* out, const std::string& name) {
    // Copies the NUL along with the name, so a 5-character name writes 6 bytes and leaves the rest
    // of the buffer as it was. The name must have at most 16 characters to fit.
    std::memcpy(out, name.c_str(), name.size() + 1);
}

// Writes a name blank-padded to 16 characters and NUL-terminated.
void put_padded_name(char* out, const std::string& name) {
    // The blanks go in first and the name over them: "HOS" becomes those 3 letters, 13 blanks and
    // a NUL at index 16. An empty name gives 16 blanks, which Inqelm uses for its blank text.
    std::memset(out, ' ', vexis::max_name_length);
    std::memcpy(out, name.data(), name.size());
    out[vexis::max_name_length] = '\0';
}

// Called by Putiat and Putelt after their handle and name checks but before the container is
// changed, so an injected failure leaves nothing written, and a call with a bad name is not
// counted.
void count_write_call() {
    ++write_calls;
    // With the counter at 2, two calls pass and take it to 0; the third finds 0, lowers it to -1
    // and fails. The hook is then off again, so it fails one call and not those after it.
    if (writes_before_failure >= 0 && writes_before_failure-- == 0) {
        throw failure(vexis::injected_failure, "write failure injected by the test hook");
    }
}

// Shared body of Getelt and Getels. The buffer pointer goes to the container unchecked, because a
// null one is acceptable there when the selection is empty.
int read_values(int* fd, const char* group, const char* element, const int* ranges, int* buflen,
                void* buf, bool strings_only) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string group_name = vexis::checked_name(group, "group");
        std::string element_name = vexis::checked_name(element, "element");
        // Only Getels insists on a string element; Getelt reads strings as well as numbers.
        if (strings_only && file.element(element_name).type != 'C') {
            throw failure(vexis::bad_argument,
                          "element " + element_name + " does not hold strings");
        }
        file.read(group_name, element_name, ranges, *required(buflen, "buffer length"), buf);
    });
}

// One step of the group walk: the group's name and its cell's name.
int report_group(int* fd, char* group, char* second, const vexis::group_def& (container::*step)()) {
    return guarded([&] {
        container& file = file_of(fd);
        // Both buffers are checked before the step, because the step moves the walk on: a call
        // refused for a missing buffer skips no group.
        required(group, "group name buffer");
        required(second, "cell name buffer");
        const vexis::group_def& found = (file.*step)();
        put_name(group, found.name);
        put_name(second, file.cells()[found.cell].name);
    });
}

} // namespace

extern "C" {

int Crevex(int* fd, const char* data_name, const char* def_name, const char* blank,
           const char* access) {
    return guarded([&] {
        // Checked before the file is opened; otherwise the new table entry would have a handle
        // that nobody could be told.
        required(fd, "file handle");
        // The pointer has to be there, but the character behind it is not read.
        required(blank, "blank character");
        std::string path = required(data_name, "file name");
        if (path.empty()) {
            throw failure(vexis::bad_argument, "empty file name");
        }
        // A null definition name is accepted. The comparison is by text, so two spellings of one
        // path are refused.
        if (def_name != nullptr && path != def_name) {
            throw failure(vexis::bad_argument,
                          "the data and definition parts must be the same file");
        }
        char letter = *required(access, "access letter");
        // Only 'r' opens the file read only; 'u' and 'c' are treated alike, and capital letters
        // are refused.
        if (letter != 'r' && letter != 'u' && letter != 'c') {
            throw failure(vexis::bad_argument, std::string("unknown access letter '") + letter +
                                                   "' (expected r, u or c)");
        }
        *fd = add_file(std::make_unique<container>(path, letter != 'r'));
    });
}

// The caller's variable keeps its number after the close, but the number is no longer in the
// table, so using it again fails as not found.
int Clsvex(int* fd) {
    return guarded([&] {
        container& file = file_of(fd);
        try {
            file.commit();
        } catch (...) {
            // A close that fails still lets go of the file: closing its
            // connection rolls back what the commit could not keep and
            // frees the descriptor and the page cache.
            open_files.erase(*fd);
            // Passed on so that the caller learns that the writes were not kept. The handle is
            // gone by now, so a second Clsvex cannot try again.
            throw;
        }
        open_files.erase(*fd);
    });
}

// Flsdef and Flsdat both commit the whole pending transaction, since definitions and data share
// one file. Whichever is called second finds nothing pending and succeeds at once.
int Flsdef(int* fd) {
    return guarded([&] { file_of(fd).commit(); });
}

int Flsdat(int* fd) {
    return guarded([&] { file_of(fd).commit(); });
}

int Rbkvex(int* fd) {
    return guarded([&] {
        // Looks the handle up itself instead of through file_of, because it needs the table slot
        // to put another container into.
        auto found = open_files.find(*required(fd, "file handle"));
        if (found == open_files.end()) {
            throw failure(vexis::not_found,
                          "handle " + std::to_string(*fd) + " is not an open container file");
        }
        // The definitions and sizes are read again as last committed.
        try {
            // Ownership goes into rolled_back and a container comes back into the same slot, which
            // is how the handle keeps its number.
            found->second = container::rolled_back(std::move(found->second));
        } catch (...) {
            // The old container was moved out, so the slot may hold nothing. Removing it makes
            // later calls fail as not found instead of following a null pointer.
            open_files.erase(found);
            throw;
        }
    });
}

int Lckvex(int* fd) {
    return guarded([&] { file_of(fd).begin_update(); });
}

int Inqrpl(int* fd, int* replaced) {
    return guarded([&] {
        container& file = file_of(fd);
        *required(replaced, "place for the answer") = file.replaced() ? 1 : 0;
    });
}

int Inqstm(int* fd, int* stamp) {
    return guarded([&] {
        container& file = file_of(fd);
        *required(stamp, "place for the change stamp") = file.change_stamp();
    });
}

// Does not go through guarded: a wrong argument here returns a code but leaves the stored text
// untouched, so the caller can still ask for it properly.
int Vexerr(const int* zero, char* text) {
    if (zero == nullptr || *zero != 0 || text == nullptr) {
        return vexis::bad_argument;
    }
    std::lock_guard<std::mutex> lock(library_mutex);
    // Text beyond 1024 bytes is cut off, which leaves the last of the 1025 bytes for the NUL.
    std::size_t length = std::min<std::size_t>(last_failure_text.size(), VEXIS_ERROR_LEN - 1);
    std::memcpy(text, last_failure_text.data(), length);
    text[length] = '\0';
    return 0;
}

int Inqfst(int* fd, char* group, char* second) {
    return report_group(fd, group, second, &container::first_group);
}

int Inqnxt(int* fd, char* group, char* second) {
    return report_group(fd, group, second, &container::next_group);
}

int Inqgrp(int* fd, const char* group, char* cell, int* ndims, int* dims, int* order) {
    return guarded([&] {
        container& file = file_of(fd);
        const vexis::group_def& found = file.group(vexis::checked_name(group, "group"));
        int room = *required(ndims, "dimension count");
        // A group of 3 dimensions with room for 2 fills 2 entries, and a negative room counts as
        // 0. The count returned is still 3, so the caller can see that some were left out.
        int shown = std::clamp(room, 0, found.ndims);
        // A caller that only wants the cell name and the count may pass room 0 and null arrays.
        if (shown > 0) {
            required(dims, "dimension array");
            required(order, "order array");
        }
        put_padded_name(required(cell, "cell name buffer"), file.cells()[found.cell].name);
        for (int d = 0; d < shown; ++d) {
            dims[d] = found.dims[d];
            order[d] = d + 1;
        }
        *ndims = found.ndims;
    });
}

int Inqmxi(int* fd, const char* group, int* maxidx) {
    return guarded([&] {
        container& file = file_of(fd);
        std::int64_t highest = file.max_index(vexis::checked_name(group, "group"));
        *required(maxidx, "index") = static_cast<int>(highest);
    });
}

int Inqcel3(int* fd, const char* cell, int* count, char* names) {
    return guarded([&] {
        container& file = file_of(fd);
        const vexis::cell_def& found = file.cell(vexis::checked_name(cell, "cell"));
        int room = *required(count, "name count");
        int members = static_cast<int>(found.elements.size());
        // Unlike the dimension calls, too little room is a failure here, and the caller's count
        // stays as it was.
        if (members > room) {
            throw failure(vexis::buffer_too_small,
                          "cell " + found.name + " has " + std::to_string(members) +
                              " elements, more than the room for " + std::to_string(room));
        }
        required(names, "names buffer");
        // Each name padded to 16 characters and a blank; the NUL that ends
        // the text takes the place of the last blank.
        const std::size_t field = vexis::max_name_length + 1;
        // Two names take 34 bytes: the first at 0 to 15, a blank at 16, the second at 17 to 32,
        // and the NUL at 33.
        for (int i = 0; i < members; ++i) {
            char* out = names + i * field;
            put_padded_name(out, file.elements()[found.elements[i]].name);
            out[vexis::max_name_length] = i + 1 < members ? ' ' : '\0';
        }
        if (members == 0 && room > 0) {
            names[0] = '\0';
        }
        *count = members;
    });
}

int Inqelm(int* fd, const char* element, char* type, int* size, char* text1, char* text2,
           char* text3, int* ndims, int* dims) {
    return guarded([&] {
        container& file = file_of(fd);
        const vexis::element_def& found = file.element(vexis::checked_name(element, "element"));
        int room = *required(ndims, "dimension count");
        int shown = std::clamp(room, 0, found.ndims);
        if (shown > 0) {
            required(dims, "dimension array");
        }
        const char* type_text = found.type == 'I' ? "INTEGER" : found.type == 'R' ? "REAL" : "CHAR";
        // The longest text, "INTEGER", needs 8 bytes with its NUL.
        std::strcpy(required(type, "type buffer"), type_text);
        *required(size, "size") = found.width;
        put_name(required(text1, "first text buffer"), found.name);
        put_padded_name(required(text2, "second text buffer"), "");
        // 64 blanks and the NUL fill the 65 bytes that this text takes.
        std::memset(required(text3, "third text buffer"), ' ', 64);
        text3[64] = '\0';
        for (int d = 0; d < shown; ++d) {
            dims[d] = found.dims[d];
        }
        *ndims = found.ndims;
    });
}

int Inqfia(int* fd, const char* group, char* attribute, int* value) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string group_name = vexis::checked_name(group, "group");
        auto attributes = file.attributes(group_name);
        // front() on an empty list would be undefined, so a group without attributes is reported
        // as not found first. The list comes sorted by name, which makes its front the first
        // attribute.
        if (attributes.empty()) {
            throw failure(vexis::not_found, "group " + group_name + " has no attributes");
        }
        put_name(required(attribute, "attribute name buffer"), attributes.front().first);
        *required(value, "value") = attributes.front().second;
    });
}

int Getiat(int* fd, const char* group, const char* attribute, int* value) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string group_name = vexis::checked_name(group, "group");
        std::string name = vexis::checked_name(attribute, "attribute");
        *required(value, "value") = file.attribute(group_name, name);
    });
}

int Putiat(int* fd, const char* group, const char* attribute, const int* value) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string group_name = vexis::checked_name(group, "group");
        std::string name = vexis::checked_name(attribute, "attribute");
        // Checked before the call is counted, so a missing value does not use up a step of the
        // test hook.
        required(value, "value");
        count_write_call();
        file.put_attribute(group_name, name, *value);
    });
}

// The dimension order is accepted but not looked at; ranges are taken in the group's own order.
int Getelt(int* fd, const char* group, const char* element, const int* ranges, const int*,
           int* buflen, void* buf) {
    return read_values(fd, group, element, ranges, buflen, buf, false);
}

int Getels(int* fd, const char* group, const char* element, const int* ranges, const int*,
           int* buflen, char* buf) {
    return read_values(fd, group, element, ranges, buflen, buf, true);
}

// There is no length argument, so a buffer shorter than the selection cannot be noticed here.
int Putelt(int* fd, const char* group, const char* element, const int* ranges, const int*,
           const void* buf) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string group_name = vexis::checked_name(group, "group");
        std::string element_name = vexis::checked_name(element, "element");
        count_write_call();
        file.write(group_name, element_name, ranges, buf);
    });
}

int Vexcreate(int* fd, const char* path) {
    return guarded([&] {
        required(fd, "file handle");
        std::string name = required(path, "file name");
        if (name.empty()) {
            throw failure(vexis::bad_argument, "empty file name");
        }
        *fd = add_file(container::create(name));
    });
}

int Vexdefelm(int* fd, const char* name, char type, int width, int ndims, const int* dims) {
    return guarded([&] {
        container& file = file_of(fd);
        file.define_element(vexis::checked_name(name, "element"), type, width, ndims, dims);
    });
}

int Vexdefcel(int* fd, const char* name, int nelements, const char* const* elements) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string cell_name = vexis::checked_name(name, "cell");
        // Zero elements with a null list gets past this test; the container then refuses the cell
        // for having no elements.
        if (nelements < 0 || (nelements > 0 && elements == nullptr)) {
            throw failure(vexis::bad_argument, "cell " + cell_name + ": no element list");
        }
        std::vector<std::string> members;
        for (int i = 0; i < nelements; ++i) {
            members.push_back(vexis::checked_name(elements[i], "element"));
        }
        file.define_cell(cell_name, members);
    });
}

int Vexdefgrp(int* fd, const char* name, const char* cell, int ndims, const int* dims) {
    return guarded([&] {
        container& file = file_of(fd);
        file.define_group(vexis::checked_name(name, "group"), vexis::checked_name(cell, "cell"),
                          ndims, dims);
    });
}

int Vexcredat(int* fd, const char* group) {
    return guarded([&] { file_of(fd).create_data(vexis::checked_name(group, "group")); });
}

int Vexinqelmdef(int* fd, int index, char* name) {
    return guarded([&] {
        container& file = file_of(fd);
        // Tests the index before it reaches the vector. A caller walks from 0 upwards until this
        // fails.
        if (index < 0 || index >= static_cast<int>(file.elements().size())) {
            throw failure(vexis::end_of_walk, "no element definition " + std::to_string(index));
        }
        put_name(required(name, "name buffer"), file.elements()[index].name);
    });
}

int Vexinqceldef(int* fd, int index, char* name) {
    return guarded([&] {
        container& file = file_of(fd);
        if (index < 0 || index >= static_cast<int>(file.cells().size())) {
            throw failure(vexis::end_of_walk, "no cell definition " + std::to_string(index));
        }
        put_name(required(name, "name buffer"), file.cells()[index].name);
    });
}

int Vexinqiat(int* fd, const char* group, int index, char* attribute, int* value) {
    return guarded([&] {
        container& file = file_of(fd);
        std::string group_name = vexis::checked_name(group, "group");
        // The whole list is read again for each index, so an attribute added between two calls can
        // shift the ones after it.
        auto attributes = file.attributes(group_name);
        if (index < 0 || index >= static_cast<int>(attributes.size())) {
            throw failure(vexis::end_of_walk,
                          "group " + group_name + " has no attribute " + std::to_string(index));
        }
        put_name(required(attribute, "attribute name buffer"), attributes[index].first);
        *required(value, "value") = attributes[index].second;
    });
}

// 0 makes the next counted write fail, and a negative number turns the hook off.
void Vextest_fail_write_after(int k) {
    std::lock_guard<std::mutex> lock(library_mutex);
    writes_before_failure = k < 0 ? -1 : k;
}

// The count runs from the start of the process, includes writes that failed, and is not reset by
// the hook; a test compares two readings.
int Vextest_write_count(void) {
    std::lock_guard<std::mutex> lock(library_mutex);
    return write_calls;
}

} // extern "C"
