// The script message module "Protocal": reads of the received message, writes
// of the message being built, formatted runs, files, and Send.
#include <chrono>
#include <cstdio>
#include <string>

#include "diag/PerformanceModule.h"
#include "net/CCNetManager.h"
#include "net/MessageBuffers.h"
#include "net/MessageFiles.h"
#include "net/MessageFormat.h"
#include "net/NetWorkScriptExporter.h"
#include "net/NetworkManager.h"
#include "script/LuaHeaders.h"
#include "script/bindings/BindingHelpers.h"

namespace {

const char kRegisteredKey[] = "NetWorkScriptExporter.registered";
double g_gsid = 0;

int PushField(lua_State* L, FieldKind kind) {
    lua_pushnumber(L, ReadField(kind));
    return 1;
}

int w_ReadChar(lua_State* L) { return PushField(L, FieldKind::Char); }
int w_ReadUchar(lua_State* L) { return PushField(L, FieldKind::Uchar); }
int w_ReadShort(lua_State* L) { return PushField(L, FieldKind::Short); }
int w_ReadUshort(lua_State* L) { return PushField(L, FieldKind::Ushort); }
int w_ReadInt(lua_State* L) { return PushField(L, FieldKind::Int); }
int w_ReadUint(lua_State* L) { return PushField(L, FieldKind::Uint); }
int w_ReadLL(lua_State* L) { return PushField(L, FieldKind::LL); }
int w_ReadULL(lua_State* L) { return PushField(L, FieldKind::ULL); }
int w_ReadFloat(lua_State* L) { return PushField(L, FieldKind::Float); }
int w_ReadDouble(lua_State* L) { return PushField(L, FieldKind::Double); }

int w_ReadString(lua_State* L) {
    std::string text;
    if (IsNumberArgument(L, 1)) text = ReadStringField(NumberToInt64(lua_tonumber(L, 1)));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int w_ReadFile(lua_State* L) {
    std::string name;
    if (!ReadFileField(&name)) return 0;
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// ReadFmt(format): one result per item read.
int w_ReadFmt(lua_State* L) {
    const char* format = StringArgument(L, 1);
    if (format == nullptr) return 0;
    // Long runs can outgrow the Lua stack; the reading stops where it is full.
    int room = CountFormatItems(format);
    while (room > 0 && !lua_checkstack(L, room)) room /= 2;
    int base = lua_gettop(L);
    int count = 0;
    bool keep = ReadFormatted(format, room, [&](const FormatValue& value) {
        if (value.isText)
            lua_pushlstring(L, value.text.data(), value.text.size());
        else
            lua_pushnumber(L, value.number);
        ++count;
    });
    if (!keep) {
        lua_settop(L, base);
        return 0;
    }
    return count;
}

int w_WriteBegin(lua_State* L) {
    if (IsNumberArgument(L, 1)) WriteBegin(NumberToInt32(lua_tonumber(L, 1)));
    return 0;
}

// A write whose argument is not a number writes 0.
int WriteNumber(lua_State* L, FieldKind kind) {
    WriteField(kind, NumberArgument(L, 1, 0));
    return 0;
}

int w_WriteChar(lua_State* L) { return WriteNumber(L, FieldKind::Char); }
int w_WriteUchar(lua_State* L) { return WriteNumber(L, FieldKind::Uchar); }
int w_WriteShort(lua_State* L) { return WriteNumber(L, FieldKind::Short); }
int w_WriteUshort(lua_State* L) { return WriteNumber(L, FieldKind::Ushort); }
int w_WriteInt(lua_State* L) { return WriteNumber(L, FieldKind::Int); }
int w_WriteUint(lua_State* L) { return WriteNumber(L, FieldKind::Uint); }
int w_WriteLL(lua_State* L) { return WriteNumber(L, FieldKind::LL); }
int w_WriteULL(lua_State* L) { return WriteNumber(L, FieldKind::ULL); }
int w_WriteFloat(lua_State* L) { return WriteNumber(L, FieldKind::Float); }
int w_WriteDouble(lua_State* L) { return WriteNumber(L, FieldKind::Double); }

int w_WriteString(lua_State* L) {
    size_t length = 0;
    const char* text = StringArgument(L, 1, &length);
    if (text == nullptr || !IsNumberArgument(L, 2)) return 0;
    WriteStringField(text, length, NumberToInt64(lua_tonumber(L, 2)));
    return 0;
}

int w_WriteFile(lua_State* L) {
    const char* name = StringArgument(L, 1);
    if (name == nullptr || !WriteFileField(name)) return 0;
    lua_pushstring(L, name);
    return 1;
}

// WriteFmt(format, values...): stops at the end of either, or at the first item that fails.
int w_WriteFmt(lua_State* L) {
    const char* cursor = StringArgument(L, 1);
    if (cursor == nullptr) return 0;
    int top = lua_gettop(L);
    for (int index = 2; index <= top; ++index) {
        FormatItem item = NextFormatItem(&cursor);
        bool ok = false;
        switch (item.type) {
            case FormatItem::End:
            case FormatItem::Unknown:
            case FormatItem::BareString: return 0;
            case FormatItem::Field: {
                // "c" is stored like "C": one byte of the value taken unsigned.
                FieldKind kind = item.kind == FieldKind::Char ? FieldKind::Uchar : item.kind;
                ok = WriteField(kind, NumberArgument(L, index, 0));
                break;
            }
            case FormatItem::String: {
                size_t length = 0;
                const char* text = StringArgument(L, index, &length);
                ok = text != nullptr && WriteStringField(text, length, item.width);
                break;
            }
            case FormatItem::File: {
                const char* name = StringArgument(L, index);
                ok = name != nullptr && WriteFileField(name);
                break;
            }
        }
        if (!ok) return 0;
    }
    return 0;
}

int w_Send(lua_State* L) {
    if (!IsNumberArgument(L, 1)) return 0;
    NetworkManager* network = NetworkManager::Current();
    if (CCNetManager::Existing() == nullptr || network == nullptr) {
        printf("not init yet\n");
        fflush(stdout);
        return 0;
    }
    uint32_t connId = NumberToUInt32(lua_tonumber(L, 1));
    SealWriteMessage();
    auto start = std::chrono::steady_clock::now();
    network->Send(connId, g_write_msg_buff, g_cur_write_length + 4);
    auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    char line[96];
    snprintf(line, sizeof line, "[IO] NetworkManager::Send %u_%d %u", connId, g_write_msg_type,
             static_cast<unsigned>(micros.count()));
    PerformanceModule::sharePerformance()->PrintMessage(line);
    return 0;
}

int w_SetGSID(lua_State* L) {
    if (IsNumberArgument(L, 1)) g_gsid = lua_tonumber(L, 1);
    return 0;
}

int w_MsgToHexString(lua_State* L) {
    std::string text = MsgToHexString();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int w_SetNextFileName(lua_State* L) {
    const char* name = StringArgument(L, 1);
    if (name == nullptr) return 0;
    SetNextFileName(name);
    lua_pushvalue(L, 1);
    return 1;
}

int w_SetFileSavePath(lua_State* L) {
    const char* directory = StringArgument(L, 1);
    if (directory == nullptr) return 0;
    SetFileSavePath(directory);
    lua_pushvalue(L, 1);
    return 1;
}

int w_SetFileSaveFormate(lua_State* L) {
    const char* extension = StringArgument(L, 1);
    if (extension == nullptr) return 0;
    SetFileSaveFormate(extension);
    lua_pushvalue(L, 1);
    return 1;
}

const luaL_Reg kProtocalFunctions[] = {
    {"ReadFmt", w_ReadFmt},
    {"ReadChar", w_ReadChar},
    {"ReadUchar", w_ReadUchar},
    {"ReadShort", w_ReadShort},
    {"ReadUshort", w_ReadUshort},
    {"ReadInt", w_ReadInt},
    {"ReadUint", w_ReadUint},
    {"ReadLL", w_ReadLL},
    {"ReadULL", w_ReadULL},
    {"ReadFloat", w_ReadFloat},
    {"ReadDouble", w_ReadDouble},
    {"ReadString", w_ReadString},
    {"ReadFile", w_ReadFile},
    {"WriteBegin", w_WriteBegin},
    {"WriteFmt", w_WriteFmt},
    {"WriteChar", w_WriteChar},
    {"WriteUchar", w_WriteUchar},
    {"WriteShort", w_WriteShort},
    {"WriteUshort", w_WriteUshort},
    {"WriteInt", w_WriteInt},
    {"WriteUint", w_WriteUint},
    {"WriteLL", w_WriteLL},
    {"WriteULL", w_WriteULL},
    {"WriteFloat", w_WriteFloat},
    {"WriteDouble", w_WriteDouble},
    {"WriteString", w_WriteString},
    {"WriteFile", w_WriteFile},
    {"Send", w_Send},
    {"SetGSID", w_SetGSID},
    {"MsgToHexString", w_MsgToHexString},
    {"SetNextFileName", w_SetNextFileName},
    {"SetFileSavePath", w_SetFileSavePath},
    {"SetFileSaveFormate", w_SetFileSaveFormate},
    {nullptr, nullptr},
};

}  // namespace

void NetWorkScriptExporter::Init(lua_State* L) {
    if (L == nullptr) return;
    lua_getfield(L, LUA_REGISTRYINDEX, kRegisteredKey);
    bool registered = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (registered) return;
    luaL_register(L, "Protocal", kProtocalFunctions);
    lua_pop(L, 1);
    lua_pushboolean(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kRegisteredKey);
}

double NetWorkScriptExporter::GetGSID() { return g_gsid; }

// The module is opened lazily, by the network manager's first use; opening it
// earlier (e.g. for a test state) is harmless.
void OpenProtocalBinding(lua_State* L) { NetWorkScriptExporter::Init(L); }
