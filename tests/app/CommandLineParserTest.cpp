/*
 * Feeds texts to CommandLineParser and checks both the result of the parse and the values that can
 * be looked up afterwards. An option is a quoted piece made of two dashes, a name, a blank and a
 * value. Each table row lists the names to look up, including those that must be absent, so a
 * failed parse is also checked for what it had stored before it stopped.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/CommandLineParser.h"

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    std::map<std::string, std::string> values;  // "" value = expect absent
};

// Keeps test names free of the case's raw bytes (which hold pointers).
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class CommandLineTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineTable, Parses) {
    const ParseCase& c = GetParam();
    CommandLineParser parser;
    EXPECT_EQ(parser.ParseCommandLine(c.text), c.ok);
    for (const auto& [name, expected] : c.values) {
        const char* value = parser.GetValue(name.c_str());
        if (expected.empty()) {
            EXPECT_EQ(value, nullptr) << name;
        } else {
            // This has to be an ASSERT: comparing a null pointer with a std::string on the next
            // line would be undefined behaviour.
            ASSERT_NE(value, nullptr) << name;
            EXPECT_EQ(value, expected) << name;
        }
    }
}

// A malformed option ends the parse with false but keeps what came before: in NoDashesStops
// account is a, while the well-formed devicetype after the fault is not read. An unpaired quote
// also ends the search, yet still counts as success.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTable,
    ::testing::Values(
        ParseCase{"Empty", "", true, {{"account", ""}}},
        ParseCase{"TwoOptions",
                  R"("--account dev01" "--luapath /tmp/scripts")",
                  true,
                  {{"account", "dev01"}, {"luapath", "/tmp/scripts"}}},
        ParseCase{"ValueKeepsItsBlanks", R"("--account dev 01")", true, {{"account", "dev 01"}}},
        ParseCase{"FirstValueWins", R"("--account first" "--account second")", true, {{"account", "first"}}},
        ParseCase{"TextOutsideQuotesIsSkipped", R"(junk "--devicetype 5" more)", true, {{"devicetype", "5"}}},
        ParseCase{"UnpairedQuoteEndsTheSearch",
                  R"("--account a" "--luapath b)",
                  true,
                  {{"account", "a"}, {"luapath", ""}}},
        ParseCase{"NoDashesStops",
                  R"("--account a" "luapath b" "--devicetype 2")",
                  false,
                  {{"account", "a"}, {"luapath", ""}, {"devicetype", ""}}},
        ParseCase{
            "NoBlankStops", R"("--account" "--devicetype 2")", false, {{"account", ""}, {"devicetype", ""}}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(CommandLineParser, NullTextChangesNothing) {
    CommandLineParser parser;
    EXPECT_TRUE(parser.ParseCommandLine(nullptr));
    EXPECT_EQ(parser.GetValue("account"), nullptr);
}

}  // namespace
