/*
 * Calls the rich label from Lua and checks what the binding hands back. Run executes a piece of
 * script, and Eval gives an expression's value as text, so numbers and nil are compared as
 * strings. Bad arguments must give nil and a log line.
 */
#include <gtest/gtest.h>

#include "script/ScriptTestSupport.h"

namespace {

using RichLabelScriptTest = ScriptTest;

TEST_F(RichLabelScriptTest, LabelRoundTripsAndConstants) {
    Run("label = CCControlRichLabel:create(100, 100, \"<img name='x.csprite' image='c' width='30' height='30'/>\")\n"
        "label:retain()\n"
        "label:setLineSpacing(7) label:setPadding(2) label:setDefaultFontSize(20)\n"
        "label:setDefaultFontName('DejaVuSans')\n"
        "w, h = label:getRenderSize()");
    // The image's 30, the padding of 2 and the 4 that the layout adds to a line's width.
    EXPECT_EQ(Eval("w"), "36");
    EXPECT_EQ(Eval("h"), "32");  // a spacing of 7 pulls lines 1 closer
    EXPECT_EQ(Eval("label:getLineSpacing()"), "7");
    EXPECT_EQ(Eval("label:getPadding()"), "2");
    EXPECT_EQ(Eval("label:getDefaultFontSize()"), "20");
    EXPECT_EQ(Eval("label:getDefaultFontName()"), "DejaVuSans");
    // Creation and four setters led to a single layout, made when the size was asked for.
    EXPECT_EQ(Eval("label:getLayoutCount()"), "1");
    EXPECT_EQ(Eval("tolua.type(label:getSubControlByIndex(0))"), "CCSpriteUI");
    EXPECT_EQ(Eval("label:getSubControlByIndex(1)"), "nil");
    // An image piece has no text, so the answer is an empty string and not nil.
    EXPECT_EQ(Eval("label:getTextByIndex(0)"), "");
    Run("CCControlRichLabel.setString(label, 'a<b>b</b>')");
    EXPECT_EQ(Eval("label:getString()"), "a<b>b</b>");
    Run("label:release()");
    // Joining the values checks six constants at once, in order.
    EXPECT_EQ(Eval("RT_TEXT .. RT_LINK .. RT_SPRITE .. RT_ANIMSPRITE .. RT_SPLIT .. RT_SPECIAL"), "012345");
    EXPECT_EQ(Eval("VF_TOP_ALIGNED .. VF_BOTTOM_ALIGNED .. VF_CENTER_ALIGNED"), "012");
    EXPECT_EQ(Eval("RLM_ALL .. RLM_TEXT .. ST_NONE .. ST_FLY_BUTTON"), "0101");
}

TEST_F(RichLabelScriptTest, BadArgumentsGiveNilAndOneLine) {
    EXPECT_EQ(Eval("CCControlRichLabel:create('x', 1, '')"), "nil");
    EXPECT_TRUE(LoggedContaining("CCControlRichLabel:create bad argument"));
    EXPECT_EQ(Eval("CCControlRichLabel:create(-1, 1, '')"), "nil");
    EXPECT_EQ(Eval("CCControlRichLabel.getString(nil)"), "nil");
    // The text may be left out, but a number is not taken in its place.
    Run("l = CCControlRichLabel:create(10, 10)");
    EXPECT_EQ(Eval("l:setString(5)"), "nil");
    EXPECT_EQ(Eval("l:setDefaultFontSize(0)"), "nil");
    EXPECT_TRUE(LoggedContaining("CCControlRichLabel:setDefaultFontSize bad argument"));
}

}  // namespace
