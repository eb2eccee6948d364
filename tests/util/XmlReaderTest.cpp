// The XML reader's core: what each query returns on a small document, handle
// ids and detaching, re-parsing, and where ParseXmlFile looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "eng/Services.h"
#include "script/ScriptTestSupport.h"
#include "util/XmlNode.h"
#include "util/XmlRoot.h"

namespace {

const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b/>t<b y=\"2\"/></a>";

class XmlReader : public ::testing::Test {
protected:
    void TearDown() override { eng::AutoreleasePool::current().drain(); }
};

TEST_F(XmlReader, TheSmallDocumentGivesItsStatedResults) {
    XmlRoot* root = XmlRoot::create(kDocument, true);
    ASSERT_TRUE(root->IsParseSuccess());
    EXPECT_STREQ("1.0", root->GetVersion());
    EXPECT_STREQ("UTF-8", root->GetEncoding());
    XmlNode* a = root->GetRootNode();
    ASSERT_NE(nullptr, a);
    EXPECT_STREQ("1", a->GetAttribute("x"));
    EXPECT_EQ(nullptr, a->GetAttribute("y"));
    EXPECT_STREQ("t", a->GetText());

    std::vector<std::string> tags;
    a->GetChildTagList(tags);
    EXPECT_EQ((std::vector<std::string>{"b", "b"}), tags);

    std::vector<XmlNode*> bs;
    a->GetNodes("b", bs);
    ASSERT_EQ(2u, bs.size());
    std::map<std::string, std::string> first, second;
    bs[0]->GetAllAttribute(first);
    bs[1]->GetAllAttribute(second);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ((std::map<std::string, std::string>{{"y", "2"}}), second);
    EXPECT_EQ(nullptr, bs[0]->GetText());

    // The first of two, none for an absent tag; a text node's value counts as its name.
    XmlNode* single = a->GetSingleNode("b");
    ASSERT_NE(nullptr, single);
    EXPECT_EQ(nullptr, single->GetAttribute("y"));
    EXPECT_EQ(nullptr, a->GetSingleNode("c"));
    XmlNode* text = a->GetSingleNode("t");
    ASSERT_NE(nullptr, text);
    std::map<std::string, std::string> none;
    text->GetAllAttribute(none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(nullptr, text->GetAttribute("x"));
}

TEST_F(XmlReader, EveryQueryMakesAFreshHandleWithTheNextId) {
    XmlRoot* root = XmlRoot::create(kDocument, true);
    XmlNode* one = root->GetRootNode();
    XmlNode* two = root->GetRootNode();
    EXPECT_NE(one, two);
    EXPECT_EQ(one->GetId() + 1, two->GetId());
    EXPECT_EQ(2u, root->HandleCount());
    two->DeleteMe();
    EXPECT_TRUE(two->IsDetached());
    EXPECT_EQ(nullptr, two->GetText());
    EXPECT_EQ(1u, root->HandleCount());
    EXPECT_STREQ("t", one->GetText());
}

TEST_F(XmlReader, AHandleKeptPastItsRootIsDetached) {
    XmlRoot* root = XmlRoot::create(kDocument, true);
    XmlNode* node = root->GetRootNode();
    node->retain();
    eng::AutoreleasePool::current().drain();  // the root goes; the retained node stays
    EXPECT_TRUE(node->IsDetached());
    EXPECT_EQ(nullptr, node->GetText());
    EXPECT_EQ(nullptr, node->GetAttribute("x"));
    EXPECT_EQ(nullptr, node->GetSingleNode("b"));
    std::vector<XmlNode*> nodes;
    node->GetNodes("b", nodes);
    EXPECT_TRUE(nodes.empty());
    node->release();
}

TEST_F(XmlReader, EveryParseStartsFromNothing) {
    XmlRoot* root = XmlRoot::create(kDocument, true);
    XmlNode* old = root->GetRootNode();
    // Without a declaration: empty texts, not the first document's.
    EXPECT_TRUE(root->ParseXmlStr("<c/>"));
    EXPECT_STREQ("", root->GetVersion());
    EXPECT_STREQ("", root->GetEncoding());
    EXPECT_TRUE(old->IsDetached());
    XmlNode* c = root->GetRootNode();
    ASSERT_NE(nullptr, c);

    for (const char* bad : {"<a><b></a>", "", "no xml at all", "<a x='1' x='2'/>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(root->ParseXmlStr(bad));
        EXPECT_FALSE(root->IsParseSuccess());
        EXPECT_EQ(nullptr, root->GetVersion());
        EXPECT_EQ(nullptr, root->GetEncoding());
        EXPECT_EQ(nullptr, root->GetRootNode());
        EXPECT_TRUE(c->IsDetached());
    }
    XmlRoot unparsed;
    EXPECT_FALSE(unparsed.IsParseSuccess());
    EXPECT_EQ(nullptr, unparsed.GetVersion());
    EXPECT_EQ(nullptr, unparsed.GetRootNode());
    EXPECT_TRUE(unparsed.ParseXmlStr("<!-- only a comment --><r/>"));
    ASSERT_NE(nullptr, unparsed.GetRootNode());
}

TEST(XmlPaths, RelativePathsAreMadeCanonicalAndKeptInsideTheirRoot) {
    struct Case {
        const char* path;
        const char* canonical;  // null: refused
    } cases[] = {
        {"a.xml", "a.xml"},         {"dir/./a.xml", "dir/a.xml"}, {"dir//sub\\a.xml", "dir/sub/a.xml"},
        {"dir/../a.xml", "a.xml"},  {"/etc/passwd", nullptr},      {"\\x.xml", nullptr},
        {"../a.xml", nullptr},      {"dir/../../a.xml", nullptr}, {"", nullptr},
        {"dir/..", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string out;
        const bool ok = XmlRoot::NormalizeRelativePath(c.path, &out);
        EXPECT_EQ(c.canonical != nullptr, ok);
        if (c.canonical) EXPECT_EQ(c.canonical, out);
    }
}

class XmlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = MakeScriptTempDir("xml");
        root_ = base_ + "/root";
        assets_ = base_ + "/assets";
        eng::FileUtils& files = eng::FileUtils::shared();
        oldRoot_ = files.getWritablePath();
        oldAssets_ = files.assetsPath();
        files.setWritablePath(root_);
        files.setAssetsPath(assets_);
        WriteTextFile(root_ + "/cfg/both.xml", "<root from='root'/>");
        WriteTextFile(assets_ + "/cfg/both.xml", "<root from='package'/>");
        WriteTextFile(assets_ + "/cfg/packaged.xml", "<?xml version='1.1'?><root from='package'/>");
        WriteTextFile(base_ + "/outside.xml", "<root from='outside'/>");
    }
    void TearDown() override {
        eng::FileUtils::shared().setWritablePath(oldRoot_);
        eng::FileUtils::shared().setAssetsPath(oldAssets_);
        eng::AutoreleasePool::current().drain();
        std::filesystem::remove_all(base_);
    }
    // The "from" attribute of the file's root element, or "failed".
    std::string From(const std::string& path) {
        XmlRoot* root = XmlRoot::create(path.c_str(), false);
        if (!root->IsParseSuccess()) return "failed";
        XmlNode* node = root->GetRootNode();
        const char* from = node ? node->GetAttribute("from") : nullptr;
        return from ? from : "none";
    }
    std::string base_, root_, assets_, oldRoot_, oldAssets_;
};

TEST_F(XmlFiles, TheResourceRootComesFirstThenThePackage) {
    EXPECT_EQ("root", From("cfg/both.xml"));
    EXPECT_EQ("root", From("cfg/sub/../both.xml"));
    EXPECT_EQ("package", From("cfg/packaged.xml"));
    EXPECT_EQ("failed", From("cfg/missing.xml"));
    EXPECT_EQ("failed", From("../outside.xml"));
    EXPECT_EQ("failed", From(base_ + "/outside.xml"));
    std::filesystem::remove(root_ + "/cfg/both.xml");
    EXPECT_EQ("package", From("cfg/both.xml"));
    XmlRoot* packaged = XmlRoot::create("cfg/packaged.xml", false);
    EXPECT_STREQ("1.1", packaged->GetVersion());
    EXPECT_STREQ("", packaged->GetEncoding());
}

}  // namespace
