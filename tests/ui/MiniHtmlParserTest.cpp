/*
 * Runs markup strings through CCMiniHtmlParser and checks the flat list of segments it returns,
 * each with its text, its kind and the elements around it. The helpers describe and segments turn
 * that list into short strings for whole-result comparisons; tests that look at attributes,
 * nesting depth or sizes read the Data fields directly. Broken markup is expected to come back as
 * plain text, not as an error. The later tests pin the limits on nesting, run length and total
 * work.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/CCMiniHtmlParser.h"

namespace {

using Data = CCMiniHtmlParser::Data;

// A segment written as "text|b,font" (element names after the bar), or
// "BR<br>" for a break, so expected results read like the input.
std::string describe(const Data& d) {
    std::string out = d.kind == CCMiniHtmlParser::kLineBreak ? "BR" + d.text : d.text;
    out += "|";
    // Elements are listed from the outermost to the innermost, so x in "<b><font
    // size='3'>x</font>y</b>" reads "x|b,font".
    for (size_t i = 0; i < d.elements.size(); ++i) out += (i ? "," : "") + d.elements[i].name;
    return out;
}

std::vector<std::string> segments(const std::string& text) {
    // The same parser serves every call, so the cases also show that nothing is carried over from
    // one Parse to the next.
    static CCMiniHtmlParser parser;
    std::vector<std::string> out;
    for (const Data& d : parser.Parse(text)) out.push_back(describe(d));
    return out;
}

TEST(MiniHtmlParser, SegmentsCarryTheirEnclosingElements) {
    struct Case {
        std::string input;
        std::vector<std::string> expected;
    };
    // A closing tag ends the open element whatever its name, so "<b>q</i>" gives "q|b". A name
    // with a digit, as in h1 or b2, or an attribute without a value, as in "<b x>", leaves the
    // whole tag as text. A break inside an element carries the enclosing elements but not itself.
    // An element without content still yields a segment, with empty text, so an image is not lost.
    const std::vector<Case> cases = {
        {"a<b>c</b>d", {"a|", "c|b", "d|"}},
        {"x<br>y<br/>z", {"x|", "BR<br>|", "y|", "BR<br/>|", "z|"}},
        {"<font  color = \"#00FF00\" >g</font >", {"g|font"}},
        {"<b>q</i>", {"q|b"}},
        {"<h1>t</h1>", {"<h1>t</h1>|"}},
        {"<a href='u'>p<br>q</a>", {"p|a", "BR<br>|a", "q|a"}},
        {"<b><font size='3'>x</font>y</b>", {"x|b,font", "y|b"}},
        {"<img name='a'/>", {"|img"}},
        {"<img name='i'>a<br>b</img>", {"a|img", "BR<br>|img", "b|img"}},
        {"", {}},
        {"<<b>x</b>", {"<|", "x|b"}},
        {"<b x>y</b>", {"<b x>y</b>|"}},
        {"<b>y</ >", {"<b>y</ >|", "y|b"}},
        {"<Font>x</Font>", {"x|Font"}},
        {"<b2>x</b>", {"<b2>x</b>|"}},
    };
    for (const Case& c : cases) EXPECT_EQ(segments(c.input), c.expected) << c.input;
}

TEST(MiniHtmlParser, AttributesKeepOrderAndQuotes) {
    CCMiniHtmlParser parser;
    const auto& img = parser.Parse(
        "<img name='/res/ui/a.csprite' image='coin' width='20' height='20'/>");
    ASSERT_EQ(img.size(), 1u);
    EXPECT_EQ(img[0].text, "");
    ASSERT_EQ(img[0].elements.size(), 1u);
    const auto& attrs = img[0].elements[0].attrs;
    ASSERT_EQ(attrs.size(), 4u);
    const char* names[] = {"name", "image", "width", "height"};
    const char* values[] = {"/res/ui/a.csprite", "coin", "20", "20"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(attrs[i].name, names[i]);
        EXPECT_EQ(attrs[i].value, values[i]);
    }

    const auto& font = parser.Parse("<font  color = \"#00FF00\" >g</font >");
    ASSERT_EQ(font.size(), 1u);
    // Spaces around the attribute name, the "=" and the closing tag's name are accepted, and the
    // value comes without its quotes.
    EXPECT_EQ(font[0].elements[0].attrs[0].value, "#00FF00");

    // A backslash keeps a quote inside the value and "</" inside the content.
    const auto& link = parser.Parse("<a href='x\\'y'>q\\</a>r</a>");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].text, "q\\</a>r");
    // The backslash stays in the result: the value is the four characters x, backslash, quote, y,
    // so unescaping is left to the caller.
    EXPECT_EQ(link[0].elements[0].attrs[0].value, "x\\'y");

    // Only the kind of quote that opened a value closes it, so the apostrophe here is ordinary
    // text.
    const auto& mixed = parser.Parse("<a href=\"it's\">z</a>");
    ASSERT_EQ(mixed.size(), 1u);
    EXPECT_EQ(mixed[0].elements[0].attrs[0].value, "it's");
}

TEST(MiniHtmlParser, MalformedElementsFallBackToPlainText) {
    // The run from before the failed "<" comes first, then what its content made.
    EXPECT_EQ(segments("a<font color='#F00'>bc"),
              (std::vector<std::string>{"a<font color='#F00'>bc|", "bc|font"}));
    // The quote never closes and takes in the rest of the input, so no content is reached and the
    // text appears once, unlike the unclosed font above, whose "bc" appears twice.
    EXPECT_EQ(segments("<a href='x>y</a>"), (std::vector<std::string>{"<a href='x>y</a>|"}));
    EXPECT_EQ(segments("<b"), (std::vector<std::string>{"<b|"}));
}

// The first 64 tags open elements and the 65th is kept as text, giving "<b>x" inside 64 elements.
// The first 64 closing tags then end those, which leaves one "</b>" with nothing around it.
TEST(MiniHtmlParser, NestingDeeperThan64IsPlainText) {
    std::string text;
    for (int i = 0; i < 65; ++i) text += "<b>";
    text += "x";
    for (int i = 0; i < 65; ++i) text += "</b>";
    CCMiniHtmlParser parser;
    const auto& result = parser.Parse(text);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].text, "<b>x");
    EXPECT_EQ(result[0].elements.size(), 64u);
    EXPECT_EQ(result[1].text, "</b>");
    EXPECT_TRUE(result[1].elements.empty());
}

TEST(MiniHtmlParser, LongRunsAreCutAtACharacterBoundary) {
    CCMiniHtmlParser parser;
    const std::string exact(8191, 'a');
    ASSERT_EQ(parser.Parse(exact).size(), 1u);
    EXPECT_EQ(parser.Parse(exact)[0].text, exact);

    // 8,190 bytes and then a three-byte character straddling the limit.
    const std::string straddling = std::string(8190, 'a') + "\xE4\xBD\xA0" + "b";
    const auto& cut = parser.Parse(straddling);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].text, std::string(8190, 'a'));

    // Attribute values are cut at the same 8,191 bytes, and the element around them still parses.
    const std::string value(10000, 'v');
    const auto& attr = parser.Parse("<a href='" + value + "'>x</a>");
    ASSERT_EQ(attr.size(), 1u);
    EXPECT_EQ(attr[0].elements[0].attrs[0].value.size(), 8191u);
}

// Hostile inputs finish quickly and within the character budget.
TEST(MiniHtmlParser, HostileMarkupStaysBounded) {
    std::string nested;
    for (int i = 0; i < 100000; ++i) nested += "<b>";
    std::string unclosed;
    for (int i = 0; i < 20000; ++i) unclosed += "<b>";
    std::string quotes;
    // 64 open elements, the deepest nesting allowed, around a quote that never closes: if each
    // failed level read the tail again, the 100,000 bytes would be scanned many times over.
    for (int i = 0; i < 64; ++i) quotes += "<b>";
    quotes += "<a href='" + std::string(100000, 'q');
    const std::vector<std::string> inputs = {
        nested, unclosed, quotes, std::string(1 << 20, '<'),
        "<font color='" + std::string(100 * 1024, 'c') + "'>x</font>",
        std::string("\xFF\xFE<b>\xC3</b>\x80\xE4", 10)};
    for (const std::string& input : inputs) {
        CCMiniHtmlParser parser;
        const auto start = std::chrono::steady_clock::now();
        const auto& result = parser.Parse(input);
        const auto took = std::chrono::steady_clock::now() - start;
        size_t bytes = 0;
        for (const Data& d : result) bytes += d.text.size();
        // Failed elements repeat their content, so the output may be longer than the input, but
        // only up to this bound: for the 60,000 bytes of unclosed it is 4 * 60,000 + 65,536 =
        // 305,536.
        EXPECT_LE(bytes, 4 * input.size() + 65536) << input.size();
        EXPECT_LT(took, std::chrono::seconds(20)) << input.size();
    }
}

TEST(MiniHtmlParser, SpentBudgetKeepsWhatWasParsed) {
    // Unclosed elements are re-read by each enclosing one: the budget stops that.
    std::string text = "head<br>";
    for (int i = 0; i < 40; ++i) text += "<b>x";
    CCMiniHtmlParser parser;
    const auto& result = parser.Parse(text);
    EXPECT_TRUE(parser.budgetSpent());
    // The segments made before the budget ran out, "head" and the break, must still be there; how
    // many follow them is left open.
    ASSERT_GE(result.size(), 2u);
    EXPECT_EQ(result[0].text, "head");
    EXPECT_EQ(result[1].kind, CCMiniHtmlParser::kLineBreak);

    // The flag describes the latest Parse only, so a parser that ran out can be used again.
    parser.Parse("<b>ordinary</b> text");
    EXPECT_FALSE(parser.budgetSpent());
}

}  // namespace
