/*
 * Checks that value texts are read leniently: malformed input gives a default or the part that
 * could be read, not an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ValueForms.h"

namespace {

TEST(ValueForms, TextsReadAsValues) {
    // The expected top byte is FF throughout, whatever the text says: "123456789" gives FF345678,
    // its first eight digits with the leading 12 replaced and the 9 ignored.
    const std::vector<std::pair<std::string, uint32_t>> colours = {
        {"FFFFFF", 0xFFFFFFFF}, {"#FFFFFF", 0xFF000000}, {"0000FF00", 0xFF00FF00},
        {" FF0000", 0xFFFF0000}, {"zz", 0xFF000000},    {"0F0000", 0xFF0F0000},
        {"123456789", 0xFF345678}, {"", 0xFF000000},
    };
    for (const auto& [text, value] : colours) EXPECT_EQ(ui::parseColor(text), value) << text;

    for (const char* yes : {"TRUE", "yEs", "1x", "true"}) EXPECT_TRUE(ui::parseBoolean(yes)) << yes;
    for (const char* no : {"on", "off", "", "false", "0", "tru"}) EXPECT_FALSE(ui::parseBoolean(no)) << no;

    EXPECT_EQ(ui::parseInteger("12ab"), 12);
    EXPECT_EQ(ui::parseInteger("ab"), 0);
    EXPECT_EQ(ui::parseInteger(" -7"), -7);
    EXPECT_EQ(ui::parseReal("1.5x"), 1.5f);
    EXPECT_EQ(ui::parseReal("x"), 0);
}

}  // namespace
