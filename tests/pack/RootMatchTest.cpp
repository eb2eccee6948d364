// Which pack takes a path: the lower-cased path against the pack's roots.
#include <gtest/gtest.h>

#include <memory>

#include "pack/PackTestSupport.h"
#include "resource/pack/DevelopFilePack.h"
#include "resource/pack/SqliteFilePack.h"

namespace {

using namespace packtest;

struct RootCase {
    std::vector<std::string> roots;
    const char* path;
    bool expected;
};

TEST(PackRootMatch, LowerCasedPathAgainstEachRoot) {
    const RootCase cases[] = {
        {{"/res"}, "/res/ui/a.png", true},
        {{"/res"}, "res\\ui\\a.png", true},  // normalized first
        {{"/res"}, "/RES/UI/A.PNG", true},   // the path is lower-cased, not the root
        {{"/res"}, "/resfoo/a.png", true},   // only the first bytes are compared
        {{"/res"}, "/re", false},
        {{"/res"}, "/map/a.map", false},
        {{"/Res"}, "/Res/a.png", false},     // a root with capitals never matches
        {{"/map", "/res"}, "/res/a.png", true},
        {{"", "/map"}, "/res/a.png", false},  // an empty item does not take every path
        {{}, "/res/a.png", false},
    };
    TempDir root;
    std::vector<std::unique_ptr<BaseFilePack>> packs;
    packs.push_back(std::make_unique<DevelopFilePack>("dev", root.path(), root / "tmp"));
    packs.push_back(std::make_unique<SqliteFilePack>("db", root.path()));
    for (auto& pack : packs)
        for (const RootCase& c : cases) {
            pack->SetVirtualRootPathList(c.roots);
            EXPECT_EQ(pack->IsFileInPack(c.path), c.expected)
                << pack->GetName() << " path " << c.path << " first root "
                << (c.roots.empty() ? "(none)" : c.roots[0]);
        }
}

}  // namespace
