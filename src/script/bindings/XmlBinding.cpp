// The utility module's XML reader: XmlRoot, XmlNode and BaseSysUtil. Unlike
// most modules these raise the binding layer's usual errors for wrong argument
// types ("#ferror in function 'GetNodes'.") and for a dead object ("invalid
// 'self' in function 'GetNodes'"); a detached node is alive and answers nothing.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "script/ScriptObjects.h"
#include "script/bindings/Bindings.h"
#include "script/bindings/BindingHelpers.h"
#include "util/XmlBaseSysUtil.h"
#include "util/XmlNode.h"
#include "util/XmlRoot.h"

namespace {

// Raises unless index 1 is an object of type and every further check passed.
template <class T>
T* CheckedSelf(lua_State* L, const char* type, const char* function, bool argsOk, tolua_Error* error) {
    char message[128];
    // Self is tested first, so when both self and an argument are wrong, the error describes self.
    // When only an argument is wrong, it still holds what the caller's own check stored.
    if (!tolua_isusertype(L, 1, type, 0, error) || !argsOk) {
        // tolua_error consumes the leading "#f" as a mark to add the argument's index and its
        // actual and expected types from error. For GetNodes the script reads "error in function
        // 'GetNodes'." followed by those details.
        std::snprintf(message, sizeof(message), "#ferror in function '%s'.", function);
        tolua_error(L, message, error);
        return nullptr;
    }
    T* self = ToScriptObjectAs<T>(L, 1);
    // The userdata can have the right type while its object is already gone. This message has no
    // "#" mark, so no tolua_Error is needed.
    if (!self) {
        std::snprintf(message, sizeof(message), "invalid 'self' in function '%s'", function);
        tolua_error(L, message, nullptr);
    }
    // Reached only with a live object: tolua_error raises a Lua error and does not return, which
    // is why callers use the result without a null test.
    return self;
}

// Null becomes nil, so a script can tell absent text from empty text, which arrives as "".
void PushText(lua_State* L, const char* text) {
    if (text) lua_pushstring(L, text);
    else lua_pushnil(L);
}

// Builds a Lua array in the vector's order, with node 0 at index 1. No nodes give an empty table,
// not nil, so a script can loop over the result without a check.
void PushNodes(lua_State* L, const std::vector<XmlNode*>& nodes) {
    lua_createtable(L, static_cast<int>(nodes.size()), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        PushScriptObject(L, nodes[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// --- XmlNode ---

int w_Node_GetText(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlNode>(L, "XmlNode", "GetText", true, &error);
    PushText(L, self->GetText());
    return 1;
}

int w_Node_GetAttribute(lua_State* L) {
    tolua_Error error;
    // The 0 makes the argument required. A failure is not raised here but handed to CheckedSelf,
    // which reports it after testing self. The other methods taking a string follow the same
    // pattern.
    const bool ok = tolua_isstring(L, 2, 0, &error);
    auto* self = CheckedSelf<XmlNode>(L, "XmlNode", "GetAttribute", ok, &error);
    PushText(L, self->GetAttribute(lua_tostring(L, 2)));
    return 1;
}

int w_Node_GetSingleNode(lua_State* L) {
    tolua_Error error;
    const bool ok = tolua_isstring(L, 2, 0, &error);
    auto* self = CheckedSelf<XmlNode>(L, "XmlNode", "GetSingleNode", ok, &error);
    PushScriptObject(L, self->GetSingleNode(lua_tostring(L, 2)));
    return 1;
}

int w_Node_GetNodes(lua_State* L) {
    tolua_Error error;
    const bool ok = tolua_isstring(L, 2, 0, &error);
    auto* self = CheckedSelf<XmlNode>(L, "XmlNode", "GetNodes", ok, &error);
    // Created only after CheckedSelf: a Lua error may leave by a jump that skips destructors, so
    // no container should be alive when it is raised. The two methods below keep the same order.
    std::vector<XmlNode*> nodes;
    self->GetNodes(lua_tostring(L, 2), nodes);
    PushNodes(L, nodes);
    return 1;
}

int w_Node_GetAllAttribute(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlNode>(L, "XmlNode", "GetAllAttribute", true, &error);
    std::map<std::string, std::string> attributes;
    self->GetAllAttribute(attributes);
    lua_createtable(L, 0, static_cast<int>(attributes.size()));
    for (const auto& [name, value] : attributes) {
        // The explicit length keeps zero bytes inside a value. lua_setfield then pops the value
        // and stores it under its name in the table below it.
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, -2, name.c_str());
    }
    return 1;
}

// Returns an array rather than a set: the order and any repeated tags from GetChildTagList are
// kept, with the first tag at index 1.
int w_Node_GetChildTagList(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlNode>(L, "XmlNode", "GetChildTagList", true, &error);
    std::vector<std::string> tags;
    self->GetChildTagList(tags);
    lua_createtable(L, static_cast<int>(tags.size()), 0);
    for (size_t i = 0; i < tags.size(); ++i) {
        lua_pushlstring(L, tags[i].data(), tags[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// --- XmlRoot ---

// XmlRoot:new() is an unparsed document the script owns and deletes; with
// (text, isText) it is parsed at once, as create() would.
int w_Root_new(lua_State* L) {
    const int first = FirstArgument(L);
    auto* root = new XmlRoot();
    // Marks the reference that came with new as the script's own; w_Root_delete releases it only
    // when this flag is set.
    root->SetScriptOwned(true);
    // Tests for a real string, so a number here is not taken as text. The parse result is not
    // returned, and the script can ask IsParseSuccess for it.
    if (lua_type(L, first) == LUA_TSTRING) {
        if (lua_toboolean(L, first + 1)) root->ParseXmlStr(lua_tostring(L, first));
        else root->ParseXmlFile(lua_tostring(L, first));
    }
    PushScriptObject(L, root);
    return 1;
}

// XmlRoot(text, isText): create(text, isText), auto-released.
int w_Root_call(lua_State* L) {
    // Lua passes the called class table as argument 1, so the text is at 2 and the flag at 3.
    const char* text = StringArgument(L, 2);
    PushScriptObject(L, XmlRoot::create(text, lua_toboolean(L, 3) != 0));
    return 1;
}

// Detaches its handles and drops the document at once; the object itself goes
// with its last reference (the script's own, for one made by new).
int w_Root_delete(lua_State* L) {
    auto* self = ToScriptObjectAs<XmlRoot>(L, 1);
    // A dead handle is ignored here instead of raising, so deleting the same root twice does no
    // harm to the script.
    if (!self) return 0;
    self->Clear();
    // Clear and this call both need a live object, so they come before release, which may destroy
    // it.
    ForgetScriptObject(L, self);
    if (self->IsScriptOwned()) {
        // Cleared before the release so that the script's reference is given up only once. A root
        // from XmlRoot(text, isText) is not marked by that call, and nothing is released for it
        // here.
        self->SetScriptOwned(false);
        self->release();
    }
    return 0;
}

int w_Root_ParseXmlStr(lua_State* L) {
    tolua_Error error;
    const bool ok = tolua_isstring(L, 2, 0, &error);
    auto* self = CheckedSelf<XmlRoot>(L, "XmlRoot", "ParseXmlStr", ok, &error);
    // The script gets the outcome as a boolean; a failed parse raises no error, only a wrong
    // argument does.
    lua_pushboolean(L, self->ParseXmlStr(lua_tostring(L, 2)));
    return 1;
}

int w_Root_ParseXmlFile(lua_State* L) {
    tolua_Error error;
    const bool ok = tolua_isstring(L, 2, 0, &error);
    auto* self = CheckedSelf<XmlRoot>(L, "XmlRoot", "ParseXmlFile", ok, &error);
    lua_pushboolean(L, self->ParseXmlFile(lua_tostring(L, 2)));
    return 1;
}

int w_Root_IsParseSuccess(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlRoot>(L, "XmlRoot", "IsParseSuccess", true, &error);
    lua_pushboolean(L, self->IsParseSuccess());
    return 1;
}

int w_Root_GetVersion(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlRoot>(L, "XmlRoot", "GetVersion", true, &error);
    PushText(L, self->GetVersion());
    return 1;
}

int w_Root_GetEncoding(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlRoot>(L, "XmlRoot", "GetEncoding", true, &error);
    PushText(L, self->GetEncoding());
    return 1;
}

int w_Root_GetRootNode(lua_State* L) {
    tolua_Error error;
    auto* self = CheckedSelf<XmlRoot>(L, "XmlRoot", "GetRootNode", true, &error);
    PushScriptObject(L, self->GetRootNode());
    return 1;
}

// --- BaseSysUtil: stateless, so every new() hands out the same object ---

BaseSysUtil g_sysUtil;

// Pushes the address of a static object and registers no collector, so Lua does not try to free
// it. That is also why delete below has nothing to do.
int w_Util_new(lua_State* L) {
    tolua_pushusertype(L, &g_sysUtil, "BaseSysUtil");
    return 1;
}

int w_Util_delete(lua_State*) { return 0; }

int w_Util_ReadXmlFile(lua_State* L) {
    tolua_Error error;
    // Checked by hand because this object is pushed as a plain tolua userdata, not as a script
    // object handle that CheckedSelf could resolve. The || stops at the first failure, so error
    // describes that one.
    if (!tolua_isusertype(L, 1, "BaseSysUtil", 0, &error) || !tolua_isstring(L, 2, 0, &error)) {
        tolua_error(L, "#ferror in function 'ReadXmlFile'.", &error);
        return 0;
    }
    // Calls the static object directly, so the pointer in the userdata is not needed and there is
    // no 'invalid self' case.
    PushScriptObject(L, g_sysUtil.ReadXmlFile(lua_tostring(L, 2)));
    return 1;
}

int w_Util_ReadXmlStr(lua_State* L) {
    tolua_Error error;
    if (!tolua_isusertype(L, 1, "BaseSysUtil", 0, &error) || !tolua_isstring(L, 2, 0, &error)) {
        tolua_error(L, "#ferror in function 'ReadXmlStr'.", &error);
        return 0;
    }
    PushScriptObject(L, g_sysUtil.ReadXmlStr(lua_tostring(L, 2)));
    return 1;
}

}  // namespace

// The class names here must match the strings passed to CheckedSelf and to tolua_isusertype, or
// every call on the objects would fail its type check.
void OpenXmlBinding(lua_State* L) {
    for (const char* type : {"XmlNode", "XmlRoot", "BaseSysUtil"}) tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    RegisterClass(L, "XmlNode", "Ref",
          {{"GetText", w_Node_GetText},
           {"GetAttribute", w_Node_GetAttribute},
           {"GetAllAttribute", w_Node_GetAllAttribute},
           {"GetSingleNode", w_Node_GetSingleNode},
           {"GetChildTagList", w_Node_GetChildTagList},
           {"GetNodes", w_Node_GetNodes}});
    RegisterClass(L, "XmlRoot", "Ref",
          {{"new", w_Root_new},
           {".call", w_Root_call},
           {"delete", w_Root_delete},
           {"ParseXmlStr", w_Root_ParseXmlStr},
           {"ParseXmlFile", w_Root_ParseXmlFile},
           {"IsParseSuccess", w_Root_IsParseSuccess},
           {"GetVersion", w_Root_GetVersion},
           {"GetEncoding", w_Root_GetEncoding},
           {"GetRootNode", w_Root_GetRootNode}});
    // The empty base name leaves this class outside the Ref family of the two above, in keeping
    // with its static, uncounted object.
    RegisterClass(L, "BaseSysUtil", "",
          {{"new", w_Util_new},
           {"delete", w_Util_delete},
           {"ReadXmlFile", w_Util_ReadXmlFile},
           {"ReadXmlStr", w_Util_ReadXmlStr}});
    tolua_endmodule(L);
}
