/*
 * Pins down how resource paths are normalized, combined, split and hashed. MakeRealPathInfo ties
 * these together: it normalizes the text, stores it in a fixed-size record and hashes both the
 * path and its parent, so different spellings of a path give equal records. The hash checks use
 * fixed numbers, so a change to the algorithm shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "resource/PathTool.h"
#include "resource/RealPathInfo.h"

namespace {

struct NormalizeCase {
    const char* input;
    const char* expected;
};

// Leading spaces are dropped but trailing ones stay, backslashes become slashes, runs of slashes
// shrink to one, and a missing first slash is added. Case, dot segments and a closing slash pass
// through unchanged.
TEST(PathTool, NormalizePathTable) {
    const NormalizeCase cases[] = {
        {"/res/a.png", "/res/a.png"},
        {"res/a.png", "/res/a.png"},
        {"   res/a.png", "/res/a.png"},
        {"\\res\\ui\\a.png", "/res/ui/a.png"},
        {"//res///ui\\\\/a.png", "/res/ui/a.png"},
        {"/Res/A.png", "/Res/A.png"},
        {"/res/./../a.png", "/res/./../a.png"},
        {"/res/dir/", "/res/dir/"},
        {"res a.png ", "/res a.png "},
        {"", "/"},
        {"   ", "/"},
    };
    for (const NormalizeCase& c : cases)
        EXPECT_EQ(PathTool::NormalizePath(c.input), c.expected) << "input: '" << c.input << "'";
}

// The longest result is 255 characters, here one slash and 254 letters, which leaves one byte for
// the terminator. Refusal is an empty string and cannot be mistaken for empty input, which gives
// "/".
TEST(PathTool, NormalizePathRefusesWhatDoesNotFitTheRecord) {
    std::string fits = "/" + std::string(254, 'a');
    EXPECT_EQ(PathTool::NormalizePath(fits), fits);
    EXPECT_EQ(PathTool::NormalizePath("/" + std::string(255, 'a')), "");
    // Without its leading "/" the result would need 256 bytes.
    EXPECT_EQ(PathTool::NormalizePath(std::string(255, 'a')), "");
    // These slashes would shrink to a single "/", yet the call refuses them, so a short result
    // does not excuse an overlong input.
    EXPECT_EQ(PathTool::NormalizePath(std::string(100000, '/')), "");

    RealPathInfo info;
    EXPECT_FALSE(MakeRealPathInfo(std::string(300, 'x'), info));
    // A failed call leaves an empty path in the record, not a truncated one.
    EXPECT_EQ(info.path[0], '\0');
    EXPECT_TRUE(MakeRealPathInfo(fits, info));
    EXPECT_EQ(std::string(info.path), fits);
}

// Unlike NormalizePath, this resolves "." and ".." and adds no leading slash to a relative base.
TEST(PathTool, CombinePath) {
    EXPECT_EQ(PathTool::CombinePath("/res", "a/../b/./c.png"), "/res/b/c.png");
    // The first ".." removes "res" and the second finds nothing left to remove, so "x" remains.
    EXPECT_EQ(PathTool::CombinePath("res", "../../x"), "x");
    EXPECT_EQ(PathTool::CombinePath("/res/ui/", "..\\icons\\i.png"), "/res/icons/i.png");
    EXPECT_EQ(PathTool::CombinePath("", "a/b"), "a/b");
    // ".." may climb above the base: callers that take rel from outside check the result.
    EXPECT_EQ(PathTool::CombinePath("/res", "../../../etc/passwd"), "etc/passwd");
}

// TrimSlash takes off one leading slash and NormalieWorkPath one trailing slash, so a doubled
// slash leaves one behind.
TEST(PathTool, SmallHelpers) {
    EXPECT_EQ(PathTool::TrimSlash("/res/a"), "res/a");
    EXPECT_EQ(PathTool::TrimSlash("//a"), "/a");
    EXPECT_EQ(PathTool::NormalieWorkPath("C:\\game\\root\\"), "C:/game/root");
    EXPECT_EQ(PathTool::NormalieWorkPath("/root//"), "/root/");
    EXPECT_EQ(PathTool::GetParentPath("/res/ui\\a.png"), "/res/ui");
    // A file directly under the root has the same empty parent as a bare file name.
    EXPECT_EQ(PathTool::GetParentPath("/a.png"), "");
    EXPECT_EQ(PathTool::GetParentPath("a.png"), "");
    EXPECT_EQ(PathTool::BreakPaths("//a\\b//c/"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(PathTool::GeneratePathFromStrVec({"", "a", "b"}), "/a/b");
    EXPECT_EQ(PathTool::GetDirectory("/res/ui/a.png"), "/res/ui/");
    EXPECT_EQ(PathTool::GetDirectory("a.png"), "");
    EXPECT_EQ(PathTool::GetFileExtName("/res/a.tar.gz"), "gz");
    EXPECT_EQ(PathTool::GetFileExtName("/res/noext"), "");
}

TEST(PathTool, HashVectors) {
    PathHashInfo h = PathTool::GetPathHashInfo("/res/loading/engine_loading.csprite");
    EXPECT_EQ(h.hash0, 0xAA5DA732u);
    EXPECT_EQ(h.hash1, 0xAD81E463u);
    EXPECT_EQ(h.hash2, 0x9F1458E7u);
    PathHashInfo capital = PathTool::GetPathHashInfo("/Res/loading/engine_loading.csprite");
    // Hashing does not fold case, so a path that differs in one capital is another resource.
    EXPECT_NE(capital, h);
    EXPECT_NE(capital.hash0, h.hash0);
    EXPECT_EQ(PathTool::HashString(3, "(hash table)"), 0x4E63E659u);
}

TEST(PathTool, SpellingsOfOnePathAreOneResource) {
    RealPathInfo canonical;
    ASSERT_TRUE(MakeRealPathInfo("/res/ui/panel.png", canonical));
    for (const char* spelling : {"res/ui/panel.png", "  /res//ui/panel.png", "\\res\\ui\\panel.png"}) {
        RealPathInfo other;
        ASSERT_TRUE(MakeRealPathInfo(spelling, other));
        EXPECT_STREQ(other.path, canonical.path) << spelling;
        EXPECT_EQ(other.hash, canonical.hash) << spelling;
        EXPECT_EQ(other.parent_hash, canonical.parent_hash) << spelling;
    }
    RealPathInfo capital;
    ASSERT_TRUE(MakeRealPathInfo("/res/ui/Panel.png", capital));
    EXPECT_NE(capital.hash, canonical.hash);
    // Only the file name differs, so the parent hash stays equal. It is taken over "/res/ui",
    // without a closing slash.
    EXPECT_EQ(capital.parent_hash, canonical.parent_hash);
    EXPECT_EQ(canonical.parent_hash, PathTool::GetPathHashInfo("/res/ui"));
    EXPECT_FALSE(canonical.has_md5);
    EXPECT_EQ(canonical.version, 0);
}

// hash0 decides first, then hash1, then hash2. An equal pair must not compare as less, which
// ordered containers rely on.
TEST(PathTool, HashOrderingIsLexicographic) {
    EXPECT_LT((PathHashInfo{1, 9, 9}), (PathHashInfo{2, 0, 0}));
    EXPECT_LT((PathHashInfo{1, 1, 9}), (PathHashInfo{1, 2, 0}));
    EXPECT_LT((PathHashInfo{1, 1, 1}), (PathHashInfo{1, 1, 2}));
    EXPECT_FALSE((PathHashInfo{1, 1, 1}) < (PathHashInfo{1, 1, 1}));
}

TEST(PathTool, Md5Field) {
    RealPathInfo info;
    ASSERT_TRUE(MakeRealPathInfo("/res/a", info));
    // Text that is not 32 characters long is refused and leaves has_md5 unset.
    EXPECT_FALSE(SetRealPathMd5(info, "abc"));
    EXPECT_FALSE(info.has_md5);
    EXPECT_TRUE(SetRealPathMd5(info, "900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_TRUE(info.has_md5);
    // Read with an explicit length, so the check does not depend on a terminator after the digits.
    EXPECT_EQ(std::string(info.md5, 32), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
