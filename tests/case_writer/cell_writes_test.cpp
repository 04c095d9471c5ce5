// The cell writes of a save: gathered until a read of the file during the
// save needs them, which then sees them; dropped when the save lets them go
// unwritten.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "case_writer_fixture.h"
#include "model/case_element_reader.h"
#include "saving/case_cell_writer.h"

namespace {

namespace el = case_layout::elements;
namespace gr = case_layout::groups;
using case_cell_writer::cell_writes;
using ::testing::ElementsAre;

class cell_writes_test : public case_writer_test {
  protected:
    void SetUp() override {
        case_writer_test::SetUp();
        file = std::make_unique<vexis_file>(case_path);
        file->open('u');
        // Cells 1 to 3 as they stand before the save.
        cell_writes before(*file);
        for (int cell = 1; cell <= 3; ++cell) {
            write(before, cell, "old " + std::to_string(cell), cell, static_cast<float>(cell));
        }
        before.written_out();
    }
    void TearDown() override {
        file->close();
        file.reset();
        case_writer_test::TearDown();
    }

    static void write(cell_writes& writes, int cell, const std::string& name, int sequence,
                      float angle) {
        case_cell_writer::write_text(writes, gr::h_components, el::name, cell, name);
        case_cell_writer::write_int(writes, gr::h_components, el::sort_sequence, cell, sequence);
        case_cell_writer::write_float(writes, gr::h_components, el::rotate_angle, cell, angle);
    }
    // The names as the file holds them, read past any writes gathered.
    std::vector<std::string> names_in_file(int first, int last) {
        return case_element_reader::read_texts(*file, gr::h_components, el::name, first, last);
    }

    std::unique_ptr<vexis_file> file;
};

TEST_F(cell_writes_test, reads_during_the_save_see_its_earlier_writes) {
    cell_writes writes(*file);
    write(writes, 2, "new 2", 20, 2.5f);
    write(writes, 4, "new 4", 40, 4.5f);
    // Of two writes into one cell the last counts.
    write(writes, 2, "newer 2", 21, 2.75f);

    // The writes are gathered: a read past them sees the cells as they were.
    EXPECT_EQ(file->get_maxdim_index(std::string(gr::h_components.name)), 3);
    EXPECT_THAT(names_in_file(2, 2), ElementsAre("old 2"));

    EXPECT_THAT(writes.read_texts(gr::h_components, el::name, 1, 4),
                ElementsAre("old 1", "newer 2", "old 3", "new 4"));
    EXPECT_THAT(writes.read_ints(gr::h_components, el::sort_sequence, 1, 4),
                ElementsAre(1, 21, 3, 40));
    EXPECT_THAT(writes.read_floats(gr::h_components, el::rotate_angle, 1, 4),
                ElementsAre(1.0f, 2.75f, 3.0f, 4.5f));
    EXPECT_EQ(writes.highest_cell(gr::h_components), 4);
}

TEST_F(cell_writes_test, a_read_of_one_element_sees_its_writes_gathered_among_others) {
    cell_writes writes(*file);
    for (int cell = 1; cell <= 3; ++cell) {
        write(writes, cell, "new " + std::to_string(cell), 10 * cell, 0.5f * cell);
    }
    write(writes, 1, "newer 1", 11, 0.25f);

    EXPECT_THAT(writes.read_ints(gr::h_components, el::sort_sequence, 1, 3),
                ElementsAre(11, 20, 30));
    // The other elements are read with their writes as well, whichever is
    // read first.
    EXPECT_THAT(writes.read_floats(gr::h_components, el::rotate_angle, 3, 3), ElementsAre(1.5f));
    EXPECT_THAT(writes.read_texts(gr::h_components, el::name, 1, 3),
                ElementsAre("newer 1", "new 2", "new 3"));
}

TEST_F(cell_writes_test, written_out_gives_the_file_with_every_write) {
    cell_writes writes(*file);
    write(writes, 3, "new 3", 30, 3.5f);
    write(writes, 5, "new 5", 50, 5.5f);

    vexis_file& written = writes.written_out();
    EXPECT_EQ(&written, file.get());
    EXPECT_EQ(written.get_maxdim_index(std::string(gr::h_components.name)), 5);
    EXPECT_THAT(names_in_file(3, 3), ElementsAre("new 3"));
    EXPECT_THAT(names_in_file(5, 5), ElementsAre("new 5"));
}

TEST_F(cell_writes_test, writes_not_written_out_are_dropped_with_the_save) {
    {
        cell_writes writes(*file);
        write(writes, 1, "lost", 99, 9.5f);
        write(writes, 6, "lost", 99, 9.5f);
    }
    EXPECT_THAT(names_in_file(1, 3), ElementsAre("old 1", "old 2", "old 3"));
    EXPECT_EQ(file->get_maxdim_index(std::string(gr::h_components.name)), 3);
}

TEST_F(cell_writes_test, a_write_of_the_wrong_count_is_refused_before_the_file_is_touched) {
    cell_writes writes(*file);
    const std::vector<float> too_many{1.0f, 2.0f};
    EXPECT_THROW(
        case_cell_writer::write_floats(writes, gr::h_components, el::rotate_angle, 2, too_many),
        std::logic_error);
    const std::string too_long(1000, 'x');
    EXPECT_THROW(case_cell_writer::write_text(writes, gr::h_components, el::name, 2, too_long),
                 std::runtime_error);
    EXPECT_THAT(writes.read_texts(gr::h_components, el::name, 2, 2), ElementsAre("old 2"));
}

} // namespace
