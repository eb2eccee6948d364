// The script reference (docs/scripting.md) against what the bindings register:
// every global and every class member a started host offers a script must
// appear in the reference as a code span. A name counts as documented when a
// code span holds it, e.g. `Sprite:create(path)` documents Sprite and
// Sprite.create (":" and "." are the same here). Globals the scripts
// themselves or their configuration define are not the bindings' and not asked for.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ScriptTestSupport.h"
#include "net/NetWorkScriptExporter.h"

namespace {

// Keys of a class table that are the binding layer's own machinery.
bool IsInternalKey(const std::string& key) {
    return key.empty() || key[0] == '.' || key.compare(0, 2, "__") == 0 || key == "tolua_ubox";
}

// The string keys of the table at index (fields behind a ".get" table too).
std::set<std::string> MemberNames(lua_State* L, int index) {
    std::set<std::string> names;
    index = lua_gettop(L) + index + 1 > 0 && index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string key = lua_tostring(L, -2);
            if (!IsInternalKey(key)) names.insert(key);
        }
        lua_pop(L, 1);
    }
    lua_getfield(L, index, ".get");
    if (lua_istable(L, -1)) {
        for (const std::string& field : MemberNames(L, -1)) names.insert(field);
    }
    lua_pop(L, 1);
    return names;
}

// name -> its members, for every global of L (members only for tables).
std::map<std::string, std::set<std::string>> Globals(lua_State* L) {
    std::map<std::string, std::set<std::string>> globals;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            std::set<std::string> members;
            if (lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_GLOBALSINDEX)) members = MemberNames(L, -1);
            globals[lua_tostring(L, -2)] = members;
        }
        lua_pop(L, 1);
    }
    return globals;
}

// What L offers beyond a plain state with the standard libraries: new globals
// with their members, and new members of the standard tables ("bit.toint").
std::set<std::string> RegisteredNames(lua_State* L) {
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    const auto standard = Globals(plain);
    lua_close(plain);
    std::set<std::string> names;
    for (const auto& [name, members] : Globals(L)) {
        const auto known = standard.find(name);
        if (known == standard.end()) names.insert(name);
        for (const std::string& member : members)
            if (known == standard.end() || !known->second.count(member)) names.insert(name + "." + member);
    }
    return names;
}

// Every dotted name inside the code spans of text, with each of its prefixes.
std::set<std::string> DocumentedNames(const std::string& text) {
    std::set<std::string> names;
    static const std::regex span("`([^`\n]+)`");
    static const std::regex name("[A-Za-z_][A-Za-z0-9_]*(?:[.:][A-Za-z_][A-Za-z0-9_]*)*");
    for (auto s = std::sregex_iterator(text.begin(), text.end(), span); s != std::sregex_iterator(); ++s) {
        const std::string inside = (*s)[1];
        for (auto n = std::sregex_iterator(inside.begin(), inside.end(), name); n != std::sregex_iterator(); ++n) {
            std::string dotted = n->str();
            for (char& c : dotted)
                if (c == ':') c = '.';
            for (size_t dot = dotted.find('.'); dot != std::string::npos; dot = dotted.find('.', dot + 1))
                names.insert(dotted.substr(0, dot));
            names.insert(dotted);
        }
    }
    return names;
}

std::set<std::string> Undocumented(lua_State* L, const std::string& reference) {
    const std::set<std::string> documented = DocumentedNames(reference);
    std::set<std::string> missing;
    for (const std::string& name : RegisteredNames(L))
        if (!documented.count(name)) missing.insert(name);
    return missing;
}

std::string Joined(const std::set<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += "  " + name + "\n";
    return out;
}

std::string ReadReference() {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/docs/scripting.md");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Probe(lua_State*) { return 0; }

class ScriptReferenceTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // What a launch adds before the game scripts run: the package loader,
        // and the message module the network manager's first use opens.
        host_->FirstLoader(root_.c_str());
        NetWorkScriptExporter::Init(L);
    }
};

TEST_F(ScriptReferenceTest, EveryRegisteredNameIsInTheReference) {
    const std::string reference = ReadReference();
    ASSERT_FALSE(reference.empty()) << "docs/scripting.md is missing";
    const std::set<std::string> missing = Undocumented(L, reference);
    EXPECT_TRUE(missing.empty()) << "registered for scripts but not in docs/scripting.md:\n" << Joined(missing);
}

// The check itself, on a reference of its own: a new global, a new class
// member and a new member of a standard table are each caught; spans in any
// call form count.
TEST_F(ScriptReferenceTest, ANameTheReferenceLacksIsReported) {
    const std::string reference = ReadReference();
    const std::set<std::string> before = Undocumented(L, reference);
    lua_register(L, "UndocumentedProbe", Probe);
    lua_getglobal(L, "ResService");
    lua_pushcfunction(L, Probe);
    lua_setfield(L, -2, "UndocumentedMethod");
    lua_getglobal(L, "string");
    lua_pushcfunction(L, Probe);
    lua_setfield(L, -2, "undocumented");
    lua_pop(L, 2);
    std::set<std::string> added = Undocumented(L, reference);
    for (const std::string& name : before) added.erase(name);
    EXPECT_EQ(added, (std::set<std::string>{"ResService.UndocumentedMethod", "UndocumentedProbe", "string.undocumented"}));

    const std::string more = reference +
                             "\n`UndocumentedProbe()` and `ResService:UndocumentedMethod(p)`, "
                             "`string.undocumented`\n";
    EXPECT_EQ(Undocumented(L, more), before);
    EXPECT_EQ(DocumentedNames("`a.b:c(x, y.z)` and ``").count("a.b.c"), 1u);
    EXPECT_EQ(DocumentedNames("a plain word Sprite outside a span").count("Sprite"), 0u);
}

}  // namespace
