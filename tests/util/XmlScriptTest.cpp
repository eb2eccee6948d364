// The XML reader as scripts use it: result tables, the ways to make a root,
// handles kept past their root, and the binding's errors.
#include <string>

#include "script/ScriptTestSupport.h"

namespace {

class XmlScript : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Run("text = '<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b/>t<b y=\"2\"/></a>' "
            "function dump(t) local keys = {} for k in pairs(t) do keys[#keys + 1] = k end table.sort(keys) "
            "local out = {} for _, k in ipairs(keys) do out[#out + 1] = tostring(k) .. '=' .. tostring(t[k]) end "
            "return table.concat(out, ' ') end");
        Run("root_path = '" + root_ + "'");
    }
    // The error message of running code, or "" when it ran without one.
    std::string ErrorOf(const std::string& code) {
        Run("local ok, message = pcall(function() " + code + " end) err = ok and '' or tostring(message)");
        return Eval("err");
    }
};

TEST_F(XmlScript, TheSmallDocumentThroughEveryWayToMakeARoot) {
    struct Case {
        const char* make;
        const char* done;  // how the script lets go of it
    } cases[] = {
        {"BaseSysUtil:new():ReadXmlStr(text)", "r = nil"},
        {"XmlRoot(text, true)", "r = nil"},
        {"XmlRoot:new(text, true)", "r:delete()"},
        {"XmlRoot:new() r:ParseXmlStr(text)", "r:delete()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        Run(std::string("r = ") + c.make);
        EXPECT_EQ("true", Eval("r:IsParseSuccess()"));
        EXPECT_EQ("1.0", Eval("r:GetVersion()"));
        EXPECT_EQ("UTF-8", Eval("r:GetEncoding()"));
        Run("a = r:GetRootNode()");
        EXPECT_EQ("1", Eval("a:GetAttribute('x')"));
        EXPECT_EQ("t", Eval("a:GetText()"));
        EXPECT_EQ("1=b 2=b", Eval("dump(a:GetChildTagList())"));
        Run("bs = a:GetNodes('b')");
        EXPECT_EQ("2", Eval("#bs"));
        EXPECT_EQ("", Eval("dump(bs[1]:GetAllAttribute())"));
        EXPECT_EQ("y=2", Eval("dump(bs[2]:GetAllAttribute())"));
        EXPECT_EQ("nil", Eval("a:GetSingleNode('c')"));
        EXPECT_EQ("nil", Eval("a:GetSingleNode('b'):GetAttribute('y')"));
        EXPECT_EQ("0", Eval("#a:GetNodes('c')"));
        Run(c.done);
        eng::AutoreleasePool::current().drain();
        EXPECT_EQ("false", Eval("IsCCObjValid(a)"));
    }
}

TEST_F(XmlScript, AnUnparsedOrFailedRootAnswersNil) {
    Run("r = XmlRoot:new()");
    EXPECT_EQ("false", Eval("r:IsParseSuccess()"));
    EXPECT_EQ("nil", Eval("r:GetVersion()"));
    EXPECT_EQ("nil", Eval("r:GetRootNode()"));
    EXPECT_EQ("true", Eval("r:ParseXmlStr(text)"));
    Run("old = r:GetRootNode() old:retain()");
    EXPECT_EQ("true", Eval("r:ParseXmlStr('<c/>')"));
    EXPECT_EQ("", Eval("r:GetVersion()"));
    EXPECT_EQ("", Eval("r:GetEncoding()"));
    EXPECT_EQ("nil", Eval("old:GetText()"));
    Run("new = r:GetRootNode() new:retain()");
    EXPECT_EQ("false", Eval("r:ParseXmlStr('<c>')"));
    EXPECT_EQ("nil", Eval("r:GetVersion()"));
    EXPECT_EQ("nil", Eval("r:GetEncoding()"));
    EXPECT_EQ("nil", Eval("new:GetSingleNode('c')"));
    EXPECT_EQ("false", Eval("r:ParseXmlFile('/etc/hostname')"));
    EXPECT_EQ("false", Eval("BaseSysUtil:new():ReadXmlFile('missing.xml'):IsParseSuccess()"));
    Run("old:release() new:release() r:delete()");
}

TEST_F(XmlScript, ARetainedNodeAnswersNothingOnceItsRootIsGone) {
    struct Case {
        const char* make;
        const char* end;
    } cases[] = {
        {"XmlRoot:new(text, true)", "r:delete()"},
        {"BaseSysUtil:new():ReadXmlStr(text)", "r = nil"},  // auto-released: gone at the frame's end
        {"XmlRoot(text, true)", "r:delete()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        Run(std::string("r = ") + c.make + " n = r:GetRootNode() n:retain() b = n:GetSingleNode('b') b:retain()");
        Run(c.end);
        eng::AutoreleasePool::current().drain();
        EXPECT_EQ("true", Eval("IsCCObjValid(n)"));
        EXPECT_EQ("nil", Eval("n:GetText()"));
        EXPECT_EQ("nil", Eval("n:GetAttribute('x')"));
        EXPECT_EQ("nil", Eval("n:GetSingleNode('b')"));
        EXPECT_EQ("0", Eval("#n:GetNodes('b')"));
        EXPECT_EQ("", Eval("dump(n:GetAllAttribute())"));
        EXPECT_EQ("", Eval("dump(n:GetChildTagList())"));
        EXPECT_EQ("nil", Eval("b:GetAttribute('y')"));
        Run("n:release() b:release()");
        EXPECT_EQ("false", Eval("IsCCObjValid(n)"));
    }
}

TEST_F(XmlScript, FilesAreReadFromTheScriptsResourceRoot) {
    WriteTextFile(root_ + "/config/table.xml", "<table rows='3'/>");
    WriteTextFile(cwd_ + "/config/cwd.xml", "<table rows='9'/>");
    EXPECT_EQ("3", Eval("BaseSysUtil:new():ReadXmlFile('config/table.xml'):GetRootNode():GetAttribute('rows')"));
    EXPECT_EQ("true", Eval("XmlRoot('./config/../config/table.xml', false):IsParseSuccess()"));
    EXPECT_EQ("false", Eval("XmlRoot('config/cwd.xml', false):IsParseSuccess()"));
    EXPECT_EQ("false", Eval("XmlRoot(root_path .. '/config/table.xml', false):IsParseSuccess()"));
    Run("r = XmlRoot:new()");
    EXPECT_EQ("true", Eval("r:ParseXmlFile('config/table.xml')"));
    EXPECT_EQ("false", Eval("r:ParseXmlFile('../config/table.xml')"));
    Run("r:delete()");
}

TEST_F(XmlScript, NodesNotRetainedEndWithTheirFrame) {
    Run("r = XmlRoot:new(text, true) n = r:GetRootNode()");
    eng::AutoreleasePool::current().drain();
    EXPECT_EQ("false", Eval("IsCCObjValid(n)"));
    EXPECT_EQ("true", Eval("IsCCObjValid(r)"));
    EXPECT_EQ("1", Eval("r:GetRootNode():GetAttribute('x')"));
    Run("r:delete()");
    EXPECT_EQ("false", Eval("IsCCObjValid(r)"));
    Run("r:delete()");  // a second delete finds nothing
}

TEST_F(XmlScript, WrongArgumentsAndDeadObjectsRaiseTheBindingErrors) {
    Run("r = XmlRoot:new(text, true) n = r:GetRootNode() n:retain()");
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"n:GetNodes({})", "error in function 'GetNodes'."},
        {"n:GetAttribute()", "error in function 'GetAttribute'."},
        {"n.GetText(r)", "error in function 'GetText'."},
        {"r:ParseXmlStr({})", "error in function 'ParseXmlStr'."},
        {"BaseSysUtil:new():ReadXmlStr(true)", "error in function 'ReadXmlStr'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(std::string::npos, ErrorOf(c.code).find(c.message)) << ErrorOf(c.code);
    }
    EXPECT_NE(std::string::npos, ErrorOf("n:GetNodes({})").find("argument #2"));
    Run("d = r:GetRootNode()");
    eng::AutoreleasePool::current().drain();
    EXPECT_NE(std::string::npos, ErrorOf("d:GetNodes('b')").find("invalid 'self' in function 'GetNodes'"));
    EXPECT_NE(std::string::npos, ErrorOf("d:GetText()").find("invalid 'self' in function 'GetText'"));
    EXPECT_EQ("", ErrorOf("n:GetText()"));
    Run("n:release() r:delete()");
}

}  // namespace
