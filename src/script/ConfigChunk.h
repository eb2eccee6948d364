#pragma once
// Runs a configuration reply from the server, which is outside code: text only
// (bytecode refused), in an empty environment where the only global it may read
// or write is the one table it defines, with the JIT off for that chunk and an
// instruction budget. Only plain values of that table come out.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct lua_State;

// One value of the table: a string, a number or a boolean.
struct ConfigChunkValue {
    enum class Type { kString, kNumber, kBool };
    Type type = Type::kString;
    std::string text;
    double number = 0;
    bool flag = false;
};

enum class ConfigChunkResult {
    kOk = 0,
    kBytecode,         // starts with the bytecode mark
    kSyntax,           // does not compile as text
    kForbiddenGlobal,  // read or wrote a global other than the table
    kRuntimeError,     // raised an error
    kBudget,           // ran past the instruction budget or kConfigChunkMemory
    kNoTable,          // did not leave a table under the name
};

constexpr uint64_t kConfigChunkBudget = 1000000;
// How much the chunk may grow the state's memory before it is stopped as over budget.
constexpr size_t kConfigChunkMemory = 4u << 20;

// The text of a result for log lines.
const char* ConfigChunkResultText(ConfigChunkResult result);

// Runs code as the chunk chunkName in L (the script state; its globals are not
// touched) and collects the string-keyed plain values of the global tableName
// into out. Functions, tables and other keys are left out. On failure out is
// empty and error holds one line for the log. While it runs, strings have no
// methods, the collector is held and any hook of L is set aside; all come back,
// and the stack is left at its height.
ConfigChunkResult RunConfigChunk(lua_State* L, const char* code, size_t length, const char* chunkName,
                                 const char* tableName, uint64_t budget, std::map<std::string, ConfigChunkValue>& out,
                                 std::string& error);

// Replaces the global tableName of L with a fresh table of values.
void PublishConfigTable(lua_State* L, const char* tableName, const std::map<std::string, ConfigChunkValue>& values);
