// Language files read into the key table: decoding, joining, compression,
// malformed and hostile input, and the written-back form.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "text/LanguageFileParser.h"

namespace {

// Feeds byte strings to ParseLanguageBytes and compares the table that comes back with literal
// expectations. One fixture, kWords, goes in plain, compressed, cut short and with bits flipped,
// so both input forms meet the same parser entry point. Parse gives every call a fresh table, so
// no entry carries over between cases. Tests of good and malformed input check the table and the
// result flags, while the hostile ones mostly ask only that the call returns.
const char kWords[] =
    "<root><words key=\"title\">Hello &amp; welcome</words><words key=\"title\"> again</words>"
    "<words key=\"k&amp;1\">amp</words><words key='sq'>single</words><words key=\"m\">a&lt;b&gt;c</words>"
    "<words key=\"zh\">\xE7\x99\xBB\xE5\xBD\x95\xE6\xB8\xB8\xE6\x88\x8F</words></root>";

// compressBound gives the worst-case buffer size, and compress2 then sets size to the bytes really
// written. The resize drops the unused tail, which would otherwise follow the stream as zero
// bytes.
std::string Compress(const std::string& text, int level = 6) {
    uLongf size = compressBound(text.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                        text.size(), level),
              Z_OK);
    out.resize(size);
    return out;
}

LanguageTable Parse(const std::string& bytes, LanguageParseResult* result = nullptr) {
    LanguageTable table;
    const LanguageParseResult outcome = ParseLanguageBytes(bytes.data(), bytes.size(), &table);
    if (result) *result = outcome;
    return table;
}

// kWords has six words elements but five keys, because the two title texts join into one entry:
// "Hello & welcome" plus " again". A wrong size ends this helper at once, but not the test that
// called it.
void ExpectWordsTable(const LanguageTable& table) {
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.at("title"), "Hello & welcome again");
    EXPECT_EQ(table.at("k&1"), "amp");
    EXPECT_EQ(table.at("sq"), "single");
    EXPECT_EQ(table.at("m"), "a<b>c");
    EXPECT_EQ(table.at("zh"), "\xE7\x99\xBB\xE5\xBD\x95\xE6\xB8\xB8\xE6\x88\x8F");
}

TEST(LanguageFile, KeysAndTextsDecodedAndRepeatedKeysJoined) {
    LanguageParseResult result;
    const LanguageTable table = Parse(kWords, &result);
    EXPECT_TRUE(result.ok);
    ExpectWordsTable(table);
}

TEST(LanguageFile, CompressedFileGivesTheSameTable) {
    LanguageParseResult result;
    ExpectWordsTable(Parse(Compress(kWords), &result));
    EXPECT_TRUE(result.ok);
}

TEST(LanguageFile, WrittenBackReadsToTheSameTable) {
    LanguageTable table = Parse(kWords);
    table["quote\"key<&>"] = "a & b < c > d";
    // By XML's rules a reader turns a raw tab or newline in an attribute into a space, and a raw
    // "\r\n" in text into "\n". This entry survives the round trip only if the writer puts such
    // characters out as references.
    table["line\nkey\t\r"] = "  spaced \r\n ";
    const std::string written = WriteLanguageFile(table);
    LanguageParseResult result;
    EXPECT_EQ(Parse(written, &result), table);
    EXPECT_TRUE(result.ok) << written;
}

TEST(LanguageFile, OddShapes) {
    struct Case {
        const char* name;
        std::string xml;
        LanguageTable expected;
    };
    // References are decoded once: "&amp;#38;" becomes the literal key "&#38;", not "&". &#20320;
    // is U+4F60, in UTF-8 the bytes E4 BD A0; its literal is closed before "A" because the hex
    // escape would take that letter as another digit. Skipped elements and dropped text do not
    // make a file bad, so ok stays true even when the table is empty.
    const Case cases[] = {
        {"words without key skipped", "<root><words>x</words><words key=\"a\">y</words></root>", {{"a", "y"}}},
        {"character references", "<root><words key=\"a&#38;b\">&#20320;&#x41;</words></root>",
         {{"a&b", "\xE4\xBD\xA0" "A"}}},
        {"literal reference text in a key", "<root><words key=\"&amp;#38;\">v</words></root>", {{"&#38;", "v"}}},
        {"CDATA joins the text", "<root><words key=\"c\">x<![CDATA[<y>]]>z</words></root>", {{"c", "x<y>z"}}},
        {"text after an inner element is dropped", "<root><words key=\"n\">x<b/>y</words></root>", {{"n", "x"}}},
        {"empty text makes no entry", "<root><words key=\"e\"></words></root>", {}},
    };
    for (const Case& c : cases) {
        LanguageParseResult result;
        EXPECT_EQ(Parse(c.xml, &result), c.expected) << c.name;
        EXPECT_TRUE(result.ok) << c.name;
    }
}

TEST(LanguageFile, MalformedFilesFailWithAnEmptyTable) {
    const std::string cases[] = {
        "",
        "<root><words key=\"a\">x</words>",
        "<root><words key=\"a\">x</root>",
        "<root>\n\n<words key=\"a\" key=\"b\">x</words></root>",
        "not xml at all",
    };
    for (const std::string& xml : cases) {
        LanguageParseResult result;
        EXPECT_TRUE(Parse(xml, &result).empty()) << xml;
        EXPECT_FALSE(result.ok) << xml;
    }
    LanguageParseResult result;
    Parse("<root>\n\n<words key=\"a\" key=\"b\">x</words></root>", &result);
    EXPECT_EQ(result.errorLine, 3);
}

TEST(LanguageFile, CompressedTextPastTheLimitFails) {
    // Equal bytes compress to a small fraction of their length, so it is the inflated text that
    // passes the limit, by one byte. Spaces alone are no valid document either, so tooLarge is
    // what tells this refusal from a syntax error.
    const std::string huge(kMaxLanguageText + 1, ' ');
    LanguageParseResult result;
    EXPECT_TRUE(Parse(Compress(huge, 9), &result).empty());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.tooLarge);
}

TEST(LanguageFile, EntitiesAreNeverExpandedNorLoaded) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE root [\n<!ENTITY l0 \"ha\">\n";
    // Each level names the one below it ten times, so l10 stands for 10^10 copies of "ha", about
    // 20 GB if expanded. Dropping the entry or keeping a short text both pass.
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<root><words key=\"k\">&l10;</words></root>";
    const LanguageTable table = Parse(laughs);
    if (table.count("k")) {
        EXPECT_LT(table.at("k").size(), 1000u);
    }

    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE root [<!ENTITY secret SYSTEM \"file:///etc/hostname\">]>\n"
        "<root><words key=\"k\">&secret;</words></root>";
    const LanguageTable read = Parse(external);
    if (read.count("k")) {
        // Blank text or no entry at all is accepted. Any other character fails, be it file content
        // or the reference left as written.
        EXPECT_EQ(read.at("k").find_first_not_of(" \n"), std::string::npos) << read.at("k");
    }
}

TEST(LanguageFile, HostileShapesNeverCrash) {
    std::string deep;
    // A parser that recursed for each open element would need 100,000 nested calls here.
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    Parse(deep);
    const std::string bigKey = "<root><words key=\"" + std::string(1 << 20, 'k') + "\">v</words></root>";
    LanguageParseResult result;
    const LanguageTable table = Parse(bigKey, &result);
    // The key of 1,048,576 bytes may be refused, but if the file is accepted the key has to arrive
    // whole.
    if (result.ok) {
        EXPECT_EQ(table.begin()->first.size(), 1u << 20);
    }
    const std::string fixture = kWords;
    // Cutting at every length, from empty to complete, ends the input inside tags, references and
    // multi-byte characters in turn; the compressed form gets the same treatment below.
    for (size_t length = 0; length <= fixture.size(); ++length) Parse(fixture.substr(0, length));
    const std::string compressed = Compress(fixture);
    for (size_t length = 0; length <= compressed.size(); ++length) Parse(compressed.substr(0, length));
    // The fixed seed repeats the same random sequence on each run. Odd rounds damage the plain
    // text and even rounds the compressed bytes.
    std::mt19937 random(15);
    for (int round = 0; round < 2000; ++round) {
        std::string flipped = round % 2 ? fixture : compressed;
        for (int flips = 0; flips < 3; ++flips) flipped[random() % flipped.size()] ^= static_cast<char>(1 << (random() % 8));
        Parse(flipped);
    }
}

}  // namespace
