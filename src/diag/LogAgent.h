#pragma once
// A named handle on the log module: one category, attached or not. Logging
// through a detached agent does nothing, so callers never check for a module.
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

class LogModule;

class LogAgent {
public:
    static constexpr size_t kBuffGrow = 4096;
    static constexpr size_t kMaxCommit = 3840;

    LogAgent() = default;
    LogAgent(const LogAgent&) = delete;
    LogAgent& operator=(const LogAgent&) = delete;

    // Attaches to module (null detaches), registering the category if one is set.
    // Detaching waits for calls already inside the old module, so it may be released next.
    // Start-up and shutdown only: not while another thread attaches this agent.
    void SetLogModule(LogModule* module);
    LogModule* GetLogModule() const { return module_.load(); }
    // Remembers the category; when attached, registers it now.
    void SetCatagory(const char* name, const char* target, bool immediate, bool keepOld);
    int GetCatagory() const { return category_.load(); }

    // Forward one line to the module; nothing when detached.
    void print(int level, const char* text);
    // Whether a line of level would be written now (a module is attached and
    // its level lets it through): callers skip formatting lines nobody keeps.
    bool Accepts(int level);
    void printf(int level, const char* format, ...) __attribute__((format(__printf__, 3, 4)));
    void vprintf(int level, const char* format, va_list arguments);

    // Build one line in pieces (one thread at a time), then log it with commit_buff.
    void buff_print(const char* text);
    void buff_printf(const char* format, ...) __attribute__((format(__printf__, 2, 3)));
    void buff_vprintf(const char* format, va_list arguments);
    // Logs the pieces as one line, or an error line when they exceed 3840 bytes; empties the buffer.
    void commit_buff(int level);
    // The pieces so far (zero-terminated) and their length.
    const char* get_log_buff(size_t* length);
    void clear_buff();

private:
    // Keeps at least kBuffGrow bytes (and at least need) free past the text.
    void Reserve(size_t need);
    void Register(LogModule* module);

    std::atomic<LogModule*> module_{nullptr};
    std::atomic<int> inFlight_{0};
    std::atomic<int> category_{-1};
    std::string name_;
    std::string target_;
    bool immediate_ = false;
    bool keepOld_ = false;
    std::vector<char> buff_;
    size_t buffLength_ = 0;
};

// The engine agent (category "engine", used by CCLog) and the script agent ("lua", CCLuaLog).
LogAgent& EngineLogAgent();
LogAgent& ScriptLogAgent();
