// Every failure of the library: a nonzero code, a clear text, no crash, and
// nothing written into the caller's buffer.
#include <cstring>
#include <functional>

#include "vexis_test_support.h"

namespace vexis_test {
namespace {

// Group G: fixed, 3 cells; V: variable; NODATA: defined, no data. Cell
// CELL holds Num (integer) and Txt (4 characters); Flo is in cell OTHER
// only.
class error_test : public scratch_test {
  public:
    // Defines elements before the cells that list them, and cells before the groups that use them.
    // The writing handle stays open for the whole test, next to a read-only one on the same file.
    void SetUp() override {
        scratch_test::SetUp();
        path = file("err.hyi");
        VEXIS_OK(Vexcreate(&fd, path.c_str()));
        VEXIS_OK(Vexdefelm(&fd, "Num", VEXIS_INTEGER, 0, 0, nullptr));
        VEXIS_OK(Vexdefelm(&fd, "Txt", VEXIS_CHAR, 4, 0, nullptr));
        VEXIS_OK(Vexdefelm(&fd, "Flo", VEXIS_REAL, 0, 0, nullptr));
        const char* cell[] = {"Num", "Txt"};
        VEXIS_OK(Vexdefcel(&fd, "CELL", 2, cell));
        const char* other[] = {"Flo"};
        VEXIS_OK(Vexdefcel(&fd, "OTHER", 1, other));
        const int three[] = {3};
        const int variable[] = {0};
        VEXIS_OK(Vexdefgrp(&fd, "G", "CELL", 1, three));
        VEXIS_OK(Vexdefgrp(&fd, "V", "CELL", 1, variable));
        VEXIS_OK(Vexdefgrp(&fd, "NODATA", "CELL", 1, three));
        VEXIS_OK(Vexcredat(&fd, "G"));
        VEXIS_OK(Vexcredat(&fd, "V"));
        // The definitions must be in the file before the read-only handles below open it.
        VEXIS_OK(Flsdat(&fd));
        VEXIS_OK(Crevex(&read_fd, path.c_str(), path.c_str(), " ", "r"));
        int other_fd = 0;
        VEXIS_OK(Crevex(&other_fd, path.c_str(), path.c_str(), " ", "r"));
        // The number is copied while the handle is still open, because the close gets a pointer to
        // other_fd.
        closed_fd = other_fd;
        VEXIS_OK(Clsvex(&other_fd));
    }
    // Ignores the return codes: a test may have closed fd itself, and then this close is expected
    // to fail. The base class comes last, when the handles are done with.
    void TearDown() override {
        Clsvex(&read_fd);
        Clsvex(&fd);
        scratch_test::TearDown();
    }

  public:
    // Public because the case lambdas below are not members and reach these through an error_test
    // reference.
    std::string path;
    int fd = 0;
    int read_fd = 0;
    int closed_fd = 0;
};

// One call that must fail. It gets the running fixture, so the tables can be constants while the
// handles are new for each test.
struct error_case {
    const char* name;
    std::function<int(error_test&)> call;
    const char* text; // part of the expected failure text
};

// For reads that must fail: it fills the buffer with '#', makes the call and reports any byte that
// changed. A buflen above 64 would promise more room than the buffer has. Passing buflen by value
// lets a case give a plain number although the library wants its address.
int get(int* fd, const char* group, const char* element, std::vector<int> triples, int buflen) {
    std::vector<int> all = ranges(triples);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    int rc = Getelt(fd, group, element, all.data(), dim_order, &buflen, buffer);
    for (char byte : buffer) {
        if (byte != '#') {
            ADD_FAILURE() << "a failing read wrote into the buffer";
            break;
        }
    }
    return rc;
}

// For writes that must be refused before their values are read: there are eight integers here,
// however large the selection is.
int put(int* fd, const char* group, const char* element, std::vector<int> triples) {
    std::vector<int> all = ranges(triples);
    const int values[8] = {};
    return Putelt(fd, group, element, all.data(), dim_order, values);
}

// One character over the limit of 16.
const std::string long_name(17, 'x');

// Each case spoils one argument and keeps the rest valid, so the expected text belongs to that one
// mistake. The table is run by two tests.
const error_case data_cases[] = {
    {"unknown group",
     [](error_test& t) {
         return get(&t.fd, "NOPE", "Num", {1, 1, 1}, 64);
     },
     "unknown group NOPE"},
    {"unknown element",
     [](error_test& t) {
         return get(&t.fd, "G", "Nope", {1, 1, 1}, 64);
     },
     "unknown element Nope"},
    {"element of another cell",
     [](error_test& t) {
         // Flo is a defined element, but of cell OTHER, so this must give another text than a name
         // that does not exist.
         return get(&t.fd, "G", "Flo", {1, 1, 1}, 64);
     },
     "not in cell CELL"},
    {"group without data",
     [](error_test& t) {
         return get(&t.fd, "NODATA", "Num", {1, 1, 1}, 64);
     },
     "has no data"},
    {"empty group name",
     [](error_test& t) {
         return get(&t.fd, "", "Num", {1, 1, 1}, 64);
     },
     "empty group name"},
    {"blank element name",
     [](error_test& t) {
         // A name of blanks counts as empty.
         return get(&t.fd, "G", "   ", {1, 1, 1}, 64);
     },
     "empty element name"},
    {"name over 16 characters",
     [](error_test& t) {
         return get(&t.fd, long_name.c_str(), "Num", {1, 1, 1}, 64);
     },
     "longer than 16"},
    {"buffer too small",
     [](error_test& t) {
         // Three integers need 12 bytes, so 11 is one byte short.
         return get(&t.fd, "G", "Num", {1, 3, 1}, 11);
     },
     "cannot hold"},
    {"string buffer too small",
     [](error_test& t) {
         // Three strings of 4 characters need 12 bytes before any separators, so 11 is too small.
         // The text put in the buffer beforehand shows whether a failing call wrote to it.
         std::vector<int> all = ranges({1, 3, 1});
         char buffer[12] = "untouched!";
         int buflen = 11;
         int rc = Getels(&t.fd, "G", "Txt", all.data(), dim_order, &buflen, buffer);
         EXPECT_STREQ(buffer, "untouched!");
         return rc;
     },
     "cannot hold"},
    {"strings read from a number element",
     [](error_test& t) {
         std::vector<int> all = ranges({1, 1, 1});
         char buffer[8];
         int buflen = 8;
         return Getels(&t.fd, "G", "Num", all.data(), dim_order, &buflen, buffer);
     },
     "does not hold strings"},
    {"read beyond a fixed size",
     [](error_test& t) {
         // The range starts inside the group and ends one past its 3 cells; it must be refused as
         // a whole, with no partial read.
         return get(&t.fd, "G", "Num", {2, 4, 1}, 64);
     },
     "beyond the size 3"},
    {"write beyond a fixed size",
     [](error_test& t) {
         return put(&t.fd, "G", "Num", {3, 4, 1});
     },
     "beyond the size 3"},
    {"start 0",
     [](error_test& t) {
         // The start, step and size cases use the variable group V, where no fixed size can be
         // exceeded and give a different failure.
         return get(&t.fd, "V", "Num", {0, 2, 1}, 64);
     },
     "indexes start at 1"},
    {"step 0",
     [](error_test& t) {
         return put(&t.fd, "V", "Num", {1, 2, 0});
     },
     "steps must be positive"},
    {"negative step",
     [](error_test& t) {
         return get(&t.fd, "V", "Num", {3, 1, -1}, 64);
     },
     "steps must be positive"},
    {"no ranges",
     [](error_test& t) {
         int buflen = 64, buffer[16];
         return Getelt(&t.fd, "G", "Num", nullptr, dim_order, &buflen, buffer);
     },
     "no index ranges"},
    {"no read buffer",
     [](error_test& t) {
         std::vector<int> all = ranges({1, 2, 1});
         int buflen = 64;
         return Getelt(&t.fd, "G", "Num", all.data(), dim_order, &buflen, nullptr);
     },
     "no buffer given"},
    {"no write buffer",
     [](error_test& t) {
         std::vector<int> all = ranges({1, 2, 1});
         return Putelt(&t.fd, "G", "Num", all.data(), dim_order, nullptr);
     },
     "no buffer given"},
    {"no buffer length",
     [](error_test& t) {
         std::vector<int> all = ranges({1, 1, 1});
         int buffer[4];
         return Getelt(&t.fd, "G", "Num", all.data(), dim_order, nullptr, buffer);
     },
     "no buffer length"},
    {"a selection over 2 GiB",
     [](error_test& t) {
         // 2147483647 integers of 4 bytes are 8589934588 bytes. The refusal has to come from the
         // selection alone, as put has just eight values to offer.
         return put(&t.fd, "V", "Num", {1, 2147483647, 1});
     },
     "exceeds 2 GiB"},
};

// Handles, opening, attributes and inquiries. Some cases pass a bad handle or a missing path, so
// they need little of the fixture's contents.
const error_case file_cases[] = {
    {"closed handle",
     [](error_test& t) {
         return get(&t.closed_fd, "G", "Num", {1, 1, 1}, 64);
     },
     "is not an open container file"},
    {"foreign handle",
     [](error_test&) {
         int foreign = 987654;
         return Clsvex(&foreign);
     },
     "handle 987654"},
    {"null handle", [](error_test&) { return Flsdat(nullptr); }, "no file handle"},
    {"write data on a read-only file",
     [](error_test& t) {
         // The group, element and range are valid, which leaves the read-only handle as the reason
         // for the refusal.
         return put(&t.read_fd, "G", "Num", {1, 1, 1});
     },
     "read only"},
    {"write an attribute on a read-only file",
     [](error_test& t) {
         const int value = 1;
         return Putiat(&t.read_fd, "G", "A", &value);
     },
     "read only"},
    {"define on a read-only file",
     [](error_test& t) { return Vexdefelm(&t.read_fd, "New", VEXIS_INTEGER, 0, 0, nullptr); },
     "read only"},
    {"open a missing file",
     [](error_test& t) {
         int other = 0;
         std::string missing = t.path + ".missing";
         return Crevex(&other, missing.c_str(), missing.c_str(), " ", "c");
     },
     "does not exist"},
    {"open with an unknown access letter",
     [](error_test& t) {
         int other = 0;
         return Crevex(&other, t.path.c_str(), t.path.c_str(), " ", "x");
     },
     "unknown access letter 'x'"},
    {"group walk past the last group",
     [](error_test& t) {
         // The fixture has three groups, so the first call and two further ones succeed and the
         // fourth must fail. The buffers hold 16 characters and a terminator.
         char group[17], cell[17];
         EXPECT_EQ(Inqfst(&t.fd, group, cell), 0);
         EXPECT_EQ(Inqnxt(&t.fd, group, cell), 0);
         EXPECT_EQ(Inqnxt(&t.fd, group, cell), 0);
         return Inqnxt(&t.fd, group, cell);
     },
     "no group after the last one"},
    {"unknown cell",
     [](error_test& t) {
         // Room for ten names of 17 bytes each, so the unknown cell is the reason for the failure,
         // not the space.
         int count = 10;
         char names[170];
         return Inqcel3(&t.fd, "NOCELL", &count, names);
     },
     "unknown cell NOCELL"},
    {"too little room for a cell's names",
     [](error_test& t) {
         // CELL has two elements and the count offers room for one name.
         int count = 1;
         char names[17];
         return Inqcel3(&t.fd, "CELL", &count, names);
     },
     "more than the room for 1"},
    {"unknown attribute",
     [](error_test& t) {
         int value = 0;
         return Getiat(&t.fd, "G", "Nope", &value);
     },
     "has no attribute Nope"},
    {"first attribute of a group without any",
     [](error_test& t) {
         // Holds as long as no case adds an attribute to G; the one case above that tries uses the
         // read-only handle.
         char name[17];
         int value = 0;
         return Inqfia(&t.fd, "G", name, &value);
     },
     "has no attributes"},
    {"attribute of an unknown group",
     [](error_test& t) {
         const int value = 1;
         return Putiat(&t.fd, "NOPE", "A", &value);
     },
     "unknown group NOPE"},
    {"no place for the highest index", [](error_test& t) { return Inqmxi(&t.fd, "V", nullptr); },
     "no index given"},
    {"no dimension array with room for dimensions",
     [](error_test& t) {
         // A count of 1 announces room for one dimension while the array is null; the two
         // contradict each other.
         char cell[17];
         int ndims = 1;
         return Inqgrp(&t.fd, "G", cell, &ndims, nullptr, nullptr);
     },
     "no dimension array"},
    {"unknown element inquiry",
     [](error_test& t) {
         char type[9], text1[17], text2[17], text3[65];
         int size = 0, ndims = 0;
         return Inqelm(&t.fd, "Nope", type, &size, text1, text2, text3, &ndims, nullptr);
     },
     "unknown element Nope"},
};

// These run on the writable handle, so the refusal comes from the definition itself. Several cases
// share the names New, NEWCELL and NEWG: if one failed definition were kept, a later case could
// fail with the wrong text.
const error_case authoring_cases[] = {
    {"element defined twice",
     [](error_test& t) { return Vexdefelm(&t.fd, "Num", VEXIS_INTEGER, 0, 0, nullptr); },
     "already defined"},
    {"unknown type letter",
     [](error_test& t) { return Vexdefelm(&t.fd, "New", 'Q', 0, 0, nullptr); },
     "unknown type letter"},
    {"string width 0",
     [](error_test& t) { return Vexdefelm(&t.fd, "New", VEXIS_CHAR, 0, 0, nullptr); },
     "string width 0"},
    {"six value dimensions",
     [](error_test& t) {
         // Six dimensions, each valid by itself, one more than the limit of 5.
         const int dims[6] = {1, 1, 1, 1, 1, 1};
         return Vexdefelm(&t.fd, "New", VEXIS_INTEGER, 0, 6, dims);
     },
     "0 to 5 value dimensions"},
    {"zero value dimension",
     [](error_test& t) {
         const int dims[2] = {2, 0};
         return Vexdefelm(&t.fd, "New", VEXIS_INTEGER, 0, 2, dims);
     },
     "must be positive"},
    {"cell of an unknown element",
     [](error_test& t) {
         // The first member is valid, so the check has to go through the list and must not keep
         // half a cell.
         const char* members[] = {"Num", "Nope"};
         return Vexdefcel(&t.fd, "NEWCELL", 2, members);
     },
     "unknown element Nope"},
    {"cell listing an element twice",
     [](error_test& t) {
         const char* members[] = {"Num", "Num"};
         return Vexdefcel(&t.fd, "NEWCELL", 2, members);
     },
     "twice"},
    {"cell without elements", [](error_test& t) { return Vexdefcel(&t.fd, "NEWCELL", 0, nullptr); },
     "has no elements"},
    {"group of an unknown cell",
     [](error_test& t) {
         const int dims[1] = {0};
         return Vexdefgrp(&t.fd, "NEWG", "NOCELL", 1, dims);
     },
     "unknown cell NOCELL"},
    {"group with a variable first of two dimensions",
     [](error_test& t) {
         // Only the last dimension may be variable, so {0, 3} is refused where {3, 0} would pass
         // this rule.
         const int dims[2] = {0, 3};
         return Vexdefgrp(&t.fd, "NEWG", "CELL", 2, dims);
     },
     "the last may be 0"},
    {"group of six dimensions",
     [](error_test& t) {
         const int dims[6] = {1, 1, 1, 1, 1, 1};
         return Vexdefgrp(&t.fd, "NEWG", "CELL", 6, dims);
     },
     "1 to 5 dimensions"},
    {"group data created twice", [](error_test& t) { return Vexcredat(&t.fd, "G"); },
     "already has data"},
};

// Runs every case even after a mismatch and names the case in each report. The text is fetched
// right after the call, since another failing call would replace it.
void run_cases(error_test& test, const error_case* begin, const error_case* end) {
    for (const error_case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        EXPECT_NE(c->call(test), 0);
        EXPECT_NE(last_error().find(c->text), std::string::npos)
            << "text: " << last_error() << "\nexpected to contain: " << c->text;
    }
}

TEST_F(error_test, data_calls_fail_cleanly) {
    run_cases(*this, std::begin(data_cases), std::end(data_cases));
}

TEST_F(error_test, file_and_inquiry_calls_fail_cleanly) {
    run_cases(*this, std::begin(file_cases), std::end(file_cases));
}

TEST_F(error_test, authoring_calls_fail_cleanly) {
    run_cases(*this, std::begin(authoring_cases), std::end(authoring_cases));
}

// Makes all the refused data and definition calls on one handle, then closes it and looks for
// traces in the reopened file.
TEST_F(error_test, failures_leave_the_file_usable_and_unchanged) {
    for (const error_case& c : data_cases) {
        c.call(*this);
    }
    for (const error_case& c : authoring_cases) {
        c.call(*this);
    }
    VEXIS_OK(Clsvex(&fd));
    opened again(path, 'u');
    VEXIS_OK(again.rc);
    int highest = -1;
    VEXIS_OK(Inqmxi(&again.fd, "V", &highest));
    // V never received a valid write, so any index above 0 would come from one of the refused
    // ones.
    EXPECT_EQ(highest, 0);
    char name[17];
    // SetUp defines three elements, at positions 0 to 2, so a name at position 3 could come only
    // from a definition that was refused.
    EXPECT_NE(Vexinqelmdef(&again.fd, 3, name), 0) << "a failed definition was kept: " << name;
}

// Needs no file. Vexerr must refuse a nonzero code, a null code and a null buffer, and afterwards
// still return the text of a later failure.
TEST(error_text_test, vexerr_wants_a_zero_and_a_buffer) {
    char text[VEXIS_ERROR_LEN];
    const int one = 1, zero = 0;
    EXPECT_NE(Vexerr(&one, text), 0);
    EXPECT_NE(Vexerr(nullptr, text), 0);
    EXPECT_NE(Vexerr(&zero, nullptr), 0);
    // A handle number that was never opened causes a failure whose text should name it, which
    // shows that Vexerr returns this failure and not an earlier one.
    int foreign = 55555;
    EXPECT_NE(Flsdef(&foreign), 0);
    ASSERT_EQ(Vexerr(&zero, text), 0);
    EXPECT_NE(std::string(text).find("55555"), std::string::npos) << text;
}

} // namespace
} // namespace vexis_test
