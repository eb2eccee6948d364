/*
 * Routes the free logging functions to two agents, one for engine lines and one for script lines.
 * Opening works in a fixed order: detach both agents, store each category while detached, then
 * attach the module, which registers them. Closing detaches both, after which log calls write no
 * line.
 */
#include "diag/Log.h"

#include <cstdio>
#include <string>

#include "diag/LogAgent.h"
#include "diag/LogModule.h"

int LogConfig::g_error_msg_box = 0;
int LogConfig::g_http_log = 0;
std::string LogConfig::g_error_http_url;

namespace {
// Holds 16384 bytes and the terminator; vsnprintf cuts longer text. The module cuts a log line
// much shorter, so the box can show more than the file.
constexpr size_t kCCLogBuffer = 16385;
constexpr int kMaxScriptLevel = 4;
constexpr int kMaxBoxLevel = 1;
}  // namespace

void CCLog(int level, const char* format, ...) {
    if (!format) return;
    // Decided apart from Accepts, so a level 0 or 1 message still reaches the box when no module
    // is attached.
    const bool boxed = level <= kMaxBoxLevel && LogConfig::g_error_msg_box > 0;
    // Worker threads log per request; formatting a line that is dropped costs as much as keeping it.
    if (!boxed && !EngineLogAgent().Accepts(level)) return;
    char text[kCCLogBuffer];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    EngineLogAgent().print(level, text);
    if (boxed) ShowLogMessageBox(text, "CRITICAL ERROR");
}

void CCLuaLog(int level, const char* text) {
    if (level > kMaxScriptLevel || !text) return;
    ScriptLogAgent().print(level, text);
}

void CCOpenLog(LogModule* module, const char* directory) {
    CCCloseLog();
    if (!module) return;
    std::string path = std::string(directory ? directory : "") + "/client.log";
    // Both categories name the same path, so they share one file target.
    EngineLogAgent().SetCatagory("engine", path.c_str(), false, false);
    ScriptLogAgent().SetCatagory("lua", path.c_str(), false, false);
    EngineLogAgent().SetLogModule(module);
    ScriptLogAgent().SetLogModule(module);
}

void CCCloseLog() {
    EngineLogAgent().SetLogModule(nullptr);
    ScriptLogAgent().SetLogModule(nullptr);
}

void FlushLog() {
    if (LogModule* module = EngineLogAgent().GetLogModule()) module->Flush();
}
