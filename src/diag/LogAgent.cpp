/*
 * Routes log text to a module that can be attached or detached while other threads are logging.
 * Callers count themselves in through inFlight_ around each use of the module; SetLogModule
 * withdraws the pointer and waits for that count to reach zero, after which the old module can be
 * released. Separately, the buff_ methods gather one long message piece by piece until commit_buff
 * prints and clears it. That buffer has no lock, so only one thread at a time may build a message.
 */
#include "diag/LogAgent.h"

#include <cstdio>
#include <cstring>
#include <thread>

#include "diag/LogModule.h"

void LogAgent::Register(LogModule* module) {
    // An unnamed agent stays at category -1 until SetCatagory names it.
    if (name_.empty()) return;
    category_.store(module->RegisterCatagory(name_.c_str(), target_.c_str(), immediate_, keepOld_));
}

void LogAgent::SetLogModule(LogModule* module) {
    if (module_.load() == module) return;
    // Withdrawing the pointer must come before the wait, or new callers could keep entering the
    // old module. Calling this from inside that module's print would wait forever on the caller's
    // own count.
    module_.store(nullptr);
    // A caller that saw the old module is inside it until its count drops.
    while (inFlight_.load() != 0) std::this_thread::yield();
    category_.store(-1);
    if (!module) return;
    Register(module);
    // Published last, so a thread that sees the new module also finds its category registered.
    module_.store(module);
}

void LogAgent::SetCatagory(const char* name, const char* target, bool immediate, bool keepOld) {
    name_ = name ? name : "";
    target_ = target ? target : "";
    immediate_ = immediate;
    keepOld_ = keepOld;
    // Without a module the settings are just stored, and SetLogModule registers them later.
    if (LogModule* module = module_.load()) Register(module);
}

void LogAgent::print(int level, const char* text) {
    // Checked twice: the first keeps detached agents cheap, the second (after
    // counting in) is what a detaching thread can rely on.
    if (!module_.load()) return;
    // Count first, then load again; both rely on the default sequentially consistent order. Either
    // this thread sees null, or the detaching thread sees the count.
    inFlight_.fetch_add(1);
    if (LogModule* module = module_.load()) module->print(level, category_.load(), text);
    inFlight_.fetch_sub(1);
}

bool LogAgent::Accepts(int level) {
    if (!module_.load()) return false;
    inFlight_.fetch_add(1);
    LogModule* module = module_.load();
    const bool accepts = module && level <= module->GetLogLevel();
    inFlight_.fetch_sub(1);
    return accepts;
}

void LogAgent::printf(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(level, format, arguments);
    va_end(arguments);
}

void LogAgent::vprintf(int level, const char* format, va_list arguments) {
    if (!module_.load()) return;
    inFlight_.fetch_add(1);
    if (LogModule* module = module_.load()) module->vprintf(level, category_.load(), format, arguments);
    inFlight_.fetch_sub(1);
}

void LogAgent::Reserve(size_t need) {
    // The strict comparison leaves room for the terminator: a text of 10 needs at least 11 free
    // bytes.
    while (buff_.size() - buffLength_ < kBuffGrow || buff_.size() - buffLength_ <= need) {
        buff_.resize(buff_.size() + kBuffGrow);
    }
}

void LogAgent::buff_print(const char* text) {
    if (!text) return;
    size_t length = strlen(text);
    Reserve(length);
    // The terminator is copied but not counted, so the next append overwrites it: "ab" then "cd"
    // gives "abcd" with length 4.
    memcpy(buff_.data() + buffLength_, text, length + 1);
    buffLength_ += length;
}

void LogAgent::buff_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    buff_vprintf(format, arguments);
    va_end(arguments);
}

void LogAgent::buff_vprintf(const char* format, va_list arguments) {
    if (!format) return;
    // Measuring uses up a va_list, so it works on a copy and the original remains for the real
    // formatting.
    va_list measure;
    va_copy(measure, arguments);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) return;
    Reserve(static_cast<size_t>(length));
    vsnprintf(buff_.data() + buffLength_, buff_.size() - buffLength_, format, arguments);
    buffLength_ += static_cast<size_t>(length);
}

void LogAgent::commit_buff(int level) {
    // Text over the limit is discarded and an error line is logged in its place; exactly
    // kMaxCommit bytes still pass.
    if (buffLength_ > kMaxCommit) {
        printf(1, "LogAgent::commit_buff ERROR cur_buff_length:%d too large.", static_cast<int>(buffLength_));
    } else {
        print(level, get_log_buff(nullptr));
    }
    clear_buff();
}

const char* LogAgent::get_log_buff(size_t* length) {
    if (length) *length = buffLength_;
    // The pointer holds only until the next append, which may move the buffer.
    return buffLength_ ? buff_.data() : "";
}

void LogAgent::clear_buff() {
    buffLength_ = 0;
    if (!buff_.empty()) buff_[0] = '\0';
}

LogAgent& EngineLogAgent() {
    // Never destroyed: threads may still log while static objects are torn down.
    static LogAgent* agent = new LogAgent;
    return *agent;
}

LogAgent& ScriptLogAgent() {
    // Left undestroyed for the same reason as the engine agent.
    static LogAgent* agent = new LogAgent;
    return *agent;
}
