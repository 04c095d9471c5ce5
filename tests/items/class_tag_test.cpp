/*
 * Pins the 64-bit tag that tables, properties and items carry, which is the hash of their class's
 * display name. The tests fix the hash of each name as a literal, tie live objects and their
 * copies to it, and read raw bytes to fix where the tag lies, so a changed name, hash or member
 * order fails here.
 */
#include "items/flumo_class_tag.h"
#include "items/flumo_item.h"
#include "items/flumo_property.h"
#include "items/flumo_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

struct tag_case {
    std::string_view name;
    std::uint64_t tag;
};

TEST(ClassTag, HashesOfAllDisplayNames) {
    const tag_case cases[] = {
        {flumo_class_names::engine, 0xa171c63570717dffULL},
        {flumo_class_names::item, 0x0edac66398beb7b0ULL},
        {flumo_class_names::component, 0x384ff60a06bda648ULL},
        {flumo_class_names::model, 0xd49d1592b793a162ULL},
        {flumo_class_names::node, 0xd22da01f03529811ULL},
        {flumo_class_names::property, 0x7f037bf4ab0934eaULL},
        {flumo_class_names::sig_line, 0xdb40599773631897ULL},
        {flumo_class_names::table, 0x4e633ae2f3dad299ULL},
    };
    for (const tag_case& c : cases) {
        EXPECT_EQ(flumo_fnv1a_64(c.name), c.tag) << c.name;
    }
    // Breaks the build, not the run, if the hash can no longer be evaluated in a constant
    // expression.
    static_assert(flumo_fnv1a_64("FlumoItem Object") == 0x0edac66398beb7b0ULL,
                  "the tag is a compile-time constant");
}

TEST(ClassTag, ObjectsCarryTheirClassTagAndCopiesKeepIt) {
    flumo_table table;
    flumo_property property;
    flumo_item item(3, "Class", "PIPE", "Pipe", "P3", physical, "Pipe");
    EXPECT_EQ(table.flm_get_hash(), flumo_fnv1a_64(flumo_table::_object_name));
    EXPECT_EQ(property.flm_get_hash(), flumo_fnv1a_64(flumo_property::_object_name));
    EXPECT_EQ(item.flm_get_hash_item(), flumo_fnv1a_64(flumo_item::_object_name));
    EXPECT_EQ(flumo_item(item).flm_get_hash_item(), item.flm_get_hash_item());
    EXPECT_EQ(flumo_property(property).flm_get_hash(), property.flm_get_hash());
    // Spelled out as literals because the comparisons above take both sides from the class and
    // would still pass if a name and its tag changed together.
    EXPECT_EQ(flumo_item::_object_name, "FlumoItem Object");
    EXPECT_EQ(flumo_property::_object_name, "FlumoProperty Object");
    EXPECT_EQ(flumo_table::_object_name, "FlumoTable Object");
}

TEST(ClassTag, TagIsTheFirstDataMember) {
    flumo_table table;
    flumo_property property;
    flumo_item item(3, "Class", "PIPE", "Pipe", "P3", physical, "Pipe");
    // The item's first data member follows its virtual table pointer.
    const auto first_word = [](const void* object, std::size_t offset) {
        std::uint64_t word = 0;
        // Copying the bytes avoids the aliasing trouble of reading the object through a cast
        // pointer.
        std::memcpy(&word, static_cast<const char*>(object) + offset, sizeof word);
        return word;
    };
    EXPECT_EQ(first_word(&table, 0), flumo_table::class_tag);
    // Offset 0 holds only while the class has no virtual function; a first one would put a table
    // pointer before the tag.
    EXPECT_EQ(first_word(&property, 0), flumo_property::class_tag);
    EXPECT_EQ(first_word(&item, sizeof(void*)), flumo_item::class_tag);
}

} // namespace
