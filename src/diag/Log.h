#pragma once
// The leveled client log. Any thread may log; lines are buffered in memory and
// written by a background thread, so logging never waits on storage.
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

class LogModule;

// Levels: 0 "Critical", 1 "Error", 2 "Maintance", 3 "Warning", 4 "Info", 5 "Debug".
// Lines above the module's threshold (4) are dropped. At level <= 1 with
// LogConfig::g_error_msg_box > 0 the text is also shown in a "CRITICAL ERROR" box.
void CCLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Script lines (category "lua"); level > 4 is dropped. text is never a format.
void CCLuaLog(int level, const char* text);
// Attaches the engine and script agents to module and registers "engine" and
// "lua", both writing to directory + "/client.log".
void CCOpenLog(LogModule* module, const char* directory);
// Any thread: writes every line queued so far to its file now (a process about
// to end without its usual teardown).
void FlushLog();
// Detaches both agents (logging becomes a no-op) before a module is released.
void CCCloseLog();

struct LogConfig {
    static int g_error_msg_box;
    static int g_http_log;
    static std::string g_error_http_url;
};

// How message boxes are shown; the app installs one that reaches the engine.
// Boxes requested off the GL thread are queued and shown by DrainLogMessageBoxes().
void SetLogMessageBoxHook(std::function<void(const std::string& text, const std::string& title)> hook);
// Marks the calling thread as the one that may show boxes directly.
void SetLogGLThread();
// Shows the queued boxes; called by the GL thread once per frame.
void DrainLogMessageBoxes();

// Shows a box through the hook now on the GL thread, else queues it for
// DrainLogMessageBoxes (at most kMaxQueuedLogMessageBoxes wait; later ones are dropped).
void ShowLogMessageBox(const std::string& text, const std::string& title);
constexpr size_t kMaxQueuedLogMessageBoxes = 64;
// Boxes waiting for the GL thread.
size_t QueuedLogMessageBoxes();
