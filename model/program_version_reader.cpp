/*
 * Extracts a program's version from its ELF file by parsing the bytes, without running the
 * program. The identification bytes choose the field layout and byte order, the header leads to
 * the section table, and the section name table leads to the version note section, whose notes are
 * then parsed. Every byte comes through one range-checked reader, so a damaged offset or size ends
 * in a result code and not in a read outside the file. The version text is written only when the
 * note is found; on any other result the caller's string stays as it was.
 */
#include "model/program_version_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "container/regular_file.h"
#include "model/program_version_note.h"

namespace {

// Random access to the bytes of one file; every read is checked against the
// file's size, so offsets taken from the file itself can never run past it.
class file_bytes {
  public:
    // The program is examined after a non-blocking open: a FIFO in its
    // place reads as a file that cannot be opened.
    explicit file_bytes(const std::string& path) : reader(path) {
        const long long bytes = reader.size();
        // A negative size counts as not opened: cast to unsigned it would become a huge limit that
        // lets the range checks in read pass.
        if (reader.is_open() && bytes >= 0) {
            size = static_cast<std::uint64_t>(bytes);
            opened = true;
        }
    }
    bool is_open() const { return opened; }
    std::uint64_t get_size() const { return size; }

    std::optional<std::vector<unsigned char>> read(std::uint64_t offset, std::uint64_t count) {
        // Subtracting avoids the wrap that offset + count could suffer. With size 100, offset 90
        // and count 20, 20 > 10 refuses the read. The first test must come first, as it keeps size
        // - offset from wrapping.
        if (offset > size || count > size - offset) {
            return std::nullopt;
        }
        // Allocated only after the range check, so a corrupt count cannot ask for more memory than
        // the file is long.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
        if (count > 0 &&
            !reader.read_at(static_cast<long long>(offset), bytes.data(), bytes.size())) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    regular_file_reader reader;
    std::uint64_t size = 0;
    bool opened = false;
};

// Decodes unsigned integers of the file's byte order.
struct byte_order {
    bool little_endian = true;

    std::uint64_t get(const std::vector<unsigned char>& bytes, std::size_t offset,
                      std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Visits the most significant byte first in either order. For little-endian bytes 34
            // 12 (hex) and width 2, it takes offset 1, then offset 0, giving 0x1234.
            const std::size_t at = little_endian ? offset + width - 1 - i : offset + i;
            value = (value << 8) | bytes.at(at);
        }
        return value;
    }
};

// Where the fields of the ELF header and of a section header lie, for the
// 32-bit and the 64-bit file class.
struct elf_layout {
    std::size_t header_size;
    std::size_t shoff_at, shoff_width;
    std::size_t shentsize_at, shnum_at, shstrndx_at;
    std::size_t section_header_size;
    // word_width applies to the section's offset and size fields, which are 4 or 8 bytes; name and
    // link are read as 4 bytes in both classes.
    std::size_t name_at, offset_at, size_at, link_at, word_width;
};

// The initialisers are positional, so the order of the fields in elf_layout must not change
// without these two rows.
constexpr elf_layout elf32_layout{52, 0x20, 4, 0x2E, 0x30, 0x32, 40, 0, 16, 20, 24, 4};
constexpr elf_layout elf64_layout{64, 0x28, 8, 0x3A, 0x3C, 0x3E, 64, 0, 24, 32, 40, 8};

struct section_header {
    std::uint64_t name = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t link = 0;
};

// A section name table index of this value means that the real index stands in the link field of
// section 0.
constexpr std::uint64_t extended_index_marker = 0xffff;
constexpr std::size_t note_header_size = 12;
constexpr std::size_t version_parts = 4;

// Rounds up to a multiple of 4, the padding of note names and descriptors: 6 becomes 8, 8 stays 8.
// The 32-bit sizes passed in cannot overflow the 64-bit sum.
std::uint64_t aligned4(std::uint64_t value) {
    return (value + 3) & ~std::uint64_t{3};
}

// Looks for the version note among the notes of one section's bytes.
program_version_result parse_version_note(const std::vector<unsigned char>& notes,
                                          const byte_order& order, std::string& version_text) {
    const std::string wanted_name(FLUMO_VERSION_NOTE_NAME);
    std::uint64_t at = 0;
    // The size check below keeps at within notes.size(), so this subtraction cannot wrap. A note
    // with a 6-byte name and an 8-byte descriptor takes 12 + 8 + 8 bytes, so the next one starts
    // at 28.
    while (notes.size() - at >= note_header_size) {
        const std::uint64_t name_size = order.get(notes, at, 4);
        const std::uint64_t desc_size = order.get(notes, at + 4, 4);
        const std::uint64_t type = order.get(notes, at + 8, 4);
        const std::uint64_t name_at = at + note_header_size;
        const std::uint64_t remaining = notes.size() - name_at;
        if (aligned4(name_size) > remaining ||
            aligned4(desc_size) > remaining - aligned4(name_size)) {
            return program_version_malformed;
        }
        const std::uint64_t desc_at = name_at + aligned4(name_size);
        // The stored name size includes the terminating NUL, hence the + 1. The sizes are compared
        // first, so memcmp runs only on a name of exactly that length.
        const bool name_matches =
            name_size == wanted_name.size() + 1 &&
            std::memcmp(&notes[name_at], wanted_name.c_str(), wanted_name.size() + 1) == 0;
        if (name_matches && type == FLUMO_VERSION_NOTE_TYPE) {
            if (desc_size != 2 * version_parts) {
                return program_version_malformed;
            }
            unsigned parts[version_parts];
            for (std::size_t i = 0; i < version_parts; ++i) {
                parts[i] = static_cast<unsigned>(order.get(notes, desc_at + 2 * i, 2));
            }
            // Each part is at most 65535, so the longest text is 23 characters and its NUL.
            char text[32];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
            version_text = text;
            return program_version_found;
        }
        at = desc_at + aligned4(desc_size);
    }
    // The section exists but holds no matching note, which is reported as malformed and not as
    // absent.
    return program_version_malformed;
}

} // namespace

program_version_result read_program_version(const std::string& path, std::string& version_text) {
    file_bytes file(path);
    if (!file.is_open()) {
        return program_version_unreadable;
    }
    const auto ident = file.read(0, 16);
    if (!ident) {
        // A file shorter than 16 bytes cannot be ELF and simply has no note; a longer one that
        // fails here had a read error.
        return file.get_size() < 16 ? program_version_no_note : program_version_unreadable;
    }
    const auto& id = *ident;
    if (id[0] != 0x7f || id[1] != 'E' || id[2] != 'L' || id[3] != 'F') {
        return program_version_no_note;
    }
    // Byte 4 is the file class, 1 for 32-bit and 2 for 64-bit; byte 5 is the byte order, 1 for
    // little-endian and 2 for big-endian.
    if ((id[4] != 1 && id[4] != 2) || (id[5] != 1 && id[5] != 2)) {
        return program_version_unreadable;
    }
    const elf_layout& layout = id[4] == 1 ? elf32_layout : elf64_layout;
    const byte_order order{id[5] == 1};

    const auto header = file.read(0, layout.header_size);
    if (!header) {
        return program_version_unreadable;
    }
    const std::uint64_t shoff = order.get(*header, layout.shoff_at, layout.shoff_width);
    const std::uint64_t shentsize = order.get(*header, layout.shentsize_at, 2);
    std::uint64_t shnum = order.get(*header, layout.shnum_at, 2);
    std::uint64_t shstrndx = order.get(*header, layout.shstrndx_at, 2);
    if (shoff == 0) {
        return program_version_no_note;
    }
    // Larger entries are accepted, since shentsize serves as the stride and only the known fields
    // are read. The test also rules out zero, by which the code below divides.
    if (shentsize < layout.section_header_size) {
        return program_version_unreadable;
    }

    auto read_section_header = [&](std::uint64_t index) -> std::optional<section_header> {
        // Dividing bounds the index before index * shentsize is formed, so the product cannot
        // overflow. An index equal to the quotient passes here and is left to the range check of
        // read.
        if (index > (file.get_size() - shoff) / shentsize) {
            return std::nullopt;
        }
        const auto bytes = file.read(shoff + index * shentsize, layout.section_header_size);
        if (!bytes) {
            return std::nullopt;
        }
        section_header section;
        section.name = order.get(*bytes, layout.name_at, 4);
        section.offset = order.get(*bytes, layout.offset_at, layout.word_width);
        section.size = order.get(*bytes, layout.size_at, layout.word_width);
        section.link = order.get(*bytes, layout.link_at, 4);
        return section;
    };

    // Files with very many sections keep the true counts in section 0.
    if (shnum == 0 || shstrndx == extended_index_marker) {
        const auto first = read_section_header(0);
        if (!first) {
            return program_version_unreadable;
        }
        if (shnum == 0) {
            shnum = first->size;
        }
        if (shstrndx == extended_index_marker) {
            shstrndx = first->link;
        }
    }
    // shoff is tested first so that the subtraction cannot wrap. A count that is still zero is
    // refused by the last test, as no index is below it.
    if (shoff > file.get_size() || shnum > (file.get_size() - shoff) / shentsize ||
        shstrndx >= shnum) {
        return program_version_unreadable;
    }
    const auto names_section = read_section_header(shstrndx);
    if (!names_section) {
        return program_version_unreadable;
    }
    const auto names = file.read(names_section->offset, names_section->size);
    if (!names) {
        return program_version_unreadable;
    }

    const std::string wanted(FLUMO_VERSION_NOTE_SECTION);
    for (std::uint64_t i = 0; i < shnum; ++i) {
        const auto section = read_section_header(i);
        if (!section) {
            return program_version_unreadable;
        }
        // A section whose name offset lies outside the name table is skipped, so it does not stop
        // the search.
        if (section->name >= names->size()) {
            continue;
        }
        const char* name = reinterpret_cast<const char*>(names->data() + section->name);
        const std::size_t name_room = names->size() - section->name;
        // strnlen stops at the end of the table, so a last name without a NUL is not overrun.
        // Equal lengths are required first, so a longer name with the same beginning does not
        // match.
        if (strnlen(name, name_room) != wanted.size() ||
            wanted.compare(0, wanted.size(), name, wanted.size()) != 0) {
            continue;
        }
        const auto notes = file.read(section->offset, section->size);
        if (!notes) {
            return program_version_malformed;
        }
        // The first section of this name decides the result; later ones are not tried.
        return parse_version_note(*notes, order, version_text);
    }
    return program_version_no_note;
}
