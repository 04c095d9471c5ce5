// The texts of an element read a block of cells at a time give what a read
// of all the cells gives, whatever the order the cells are asked for in, and
// the trimming of stored fields matches the trimming of reads.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "container/vexis_file.h"
#include "container_fixture.h"
#include "model/element_blocks.h"
#include "tests/support/thrown_text.h"

namespace {

namespace layout = case_layout;

constexpr layout::group_def items{.name = "ITEMS",
                                  .cell = "ITEM_CELL",
                                  .size = layout::variable_size,
                                  .attribute = layout::no_attribute,
                                  .key_element = nullptr,
                                  .key_letter = '\0',
                                  .elements = {}};
constexpr layout::element_def name = layout::text_element("Name", 8);
constexpr layout::element_def tags = layout::text_element("Tags", 4, 2);

// The field without trailing blanks and NULs, a byte at a time.
std::string_view trimmed_bytewise(std::string_view field) {
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) {
        field.remove_suffix(1);
    }
    return field;
}

} // namespace

TEST(stored_text_trim, matches_a_trim_byte_by_byte) {
    using namespace std::string_literals;
    // Padding across eight-byte words, with bytes that share bits with the
    // blank ('`' 0x60, '!' 0x21, 0xA0, 0x01) and must be kept.
    const std::string fields[] = {
        ""s,
        "        "s,
        "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s,
        "AB \0 \0  \0       "s,
        "x                "s,
        "                x"s,
        "       `        "s,
        "  !             "s,
        "\xa0               "s,
        "\x01                       "s,
        " \0 \0 \0 \0 \0 \0 \0 \0y \0 \0 \0 \0 \0 \0 \0 \0"s,
        std::string(120, 'r'),
        "a b c d e f g h i j"s,
    };
    for (const std::string& field : fields) {
        EXPECT_EQ(case_element_reader::trimmed(field), trimmed_bytewise(field))
            << "field of " << field.size() << " bytes";
    }
}

TEST_F(container_file_test, text_blocks_give_the_texts_of_a_whole_read_in_any_order) {
    vexis_file file(path);
    file.open('r');
    const auto names = case_element_reader::read_texts(file, items, name, 1, 4);
    const auto tag_texts = case_element_reader::read_texts(file, items, tags, 1, 4);
    std::vector<std::vector<std::size_t>> orders = {
        {0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1, 1, 2}, {3, 3, 0, 0, 3, 0, 2, 1, 0, 3}};
    // Cells asked for back and forth, until the blocks read them all at once.
    std::vector<std::size_t> back_and_forth;
    for (int i = 0; i < 20; ++i) {
        back_and_forth.insert(back_and_forth.end(), {3, 0, 2});
    }
    orders.push_back(back_and_forth);
    for (int block_cells : {1, 2, 3, 4, 8}) {
        for (const auto& order : orders) {
            layout_text_blocks name_blocks(file, items, name, 4, block_cells);
            layout_text_blocks tag_blocks(file, items, tags, 4, block_cells);
            for (std::size_t cell : order) {
                EXPECT_EQ(name_blocks.text(cell), names[cell])
                    << "cell " << cell << ", blocks of " << block_cells;
                for (std::size_t i = 0; i < 2; ++i) {
                    EXPECT_EQ(tag_blocks.text(cell, i), tag_texts[cell * 2 + i])
                        << "cell " << cell << ", blocks of " << block_cells;
                }
            }
        }
    }
    file.close();
}

TEST_F(container_file_test, text_blocks_refuse_what_a_whole_read_refuses_before_reading) {
    vexis_file file(path);
    file.open('r');
    // The element holds two texts per cell, not the one of this layout.
    constexpr layout::element_def one_tag = layout::text_element("Tags", 4);
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { layout_text_blocks(file, items, one_tag, 4); }),
              "Tags of ITEMS holds other than 1 value(s) per cell");
    EXPECT_EQ(thrown_text<std::runtime_error>([&] {
                  case_element_reader::stored_texts texts;
                  case_element_reader::read_layout_stored_texts(file, items, one_tag, 1, 4, texts);
              }),
              "Tags of ITEMS holds other than 1 value(s) per cell");

    layout_text_blocks tag_blocks(file, items, tags, 4, 2);
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { tag_blocks.text(4); }),
              "Cell 5 is not a cell of ITEMS");
    EXPECT_EQ(thrown_text<std::out_of_range>([&] { tag_blocks.text(1, 2); }),
              "A cell of Tags holds 2 texts, not 3");
    // A refused cell leaves the blocks as usable as before.
    EXPECT_EQ(tag_blocks.text(1, 1), "d");
    file.close();
}
