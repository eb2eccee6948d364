/*
 * Carries each accepted line from its category to a target's buffer, while a background thread
 * writes the buffers out about every 100 ms. A line passes the level check, then the category's
 * repeat gate, then gets its prefix and is cut to size before it is appended. Categories hold
 * plain pointers into the target list, so Release must detach the agents and join the thread
 * before it destroys the targets. Separate locks guard the run state, the target list and each
 * gate.
 */
#include "diag/LogModule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "diag/FileLog.h"
#include "diag/LogAgent.h"

namespace {

// Flushing follows real time even when the frame clock is virtual, hence steady_clock.
uint64_t SteadyMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

LogModule::LogModule() = default;

LogModule::~LogModule() { Release(); }

bool LogModule::Init() {
    // Held across pthread_create: WriteLoop takes the same lock first, so it cannot read running_
    // before the outcome of the start is recorded.
    std::lock_guard<std::mutex> lock(runMutex_);
    if (threadStarted_) return true;
    // A level set before Init is overwritten here, so SetLogLevel belongs after it.
    threshold_.store(kDefaultThreshold);
    defaultTarget_ = "1";
    running_ = true;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWriteThreadStack);
    threadStarted_ = pthread_create(&thread_, &attributes, &LogModule::ThreadMain, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!threadStarted_) running_ = false;
    return threadStarted_;
}

void LogModule::Release() {
    // CCCloseLog should have done this; never leave the agents pointing at freed targets.
    for (LogAgent* agent : {&EngineLogAgent(), &ScriptLogAgent()}) {
        if (agent->GetLogModule() == this) agent->SetLogModule(nullptr);
    }
    // Must come before the thread stops: the counts land in the target buffers, and the thread's
    // last forced pass then writes them.
    FlushRepeats();
    bool join = false;
    {
        std::lock_guard<std::mutex> lock(runMutex_);
        running_ = false;
        // Taken and cleared under the lock, so a second Release, such as the one from the
        // destructor, does not join again. The join itself runs unlocked, because WriteLoop needs
        // runMutex_ to see that running_ is false.
        join = threadStarted_;
        threadStarted_ = false;
    }
    wake_.notify_all();
    if (join) pthread_join(thread_, nullptr);
    std::lock_guard<std::mutex> lock(targetsMutex_);
    for (Category& category : categories_) {
        category.target.store(nullptr);
        category.name.clear();
    }
    categoryCount_ = 0;
    targets_.clear();
}

bool LogModule::IsRunning() {
    std::lock_guard<std::mutex> lock(runMutex_);
    return running_;
}

void* LogModule::ThreadMain(void* self) {
    static_cast<LogModule*>(self)->WriteLoop();
    return nullptr;
}

void LogModule::WriteLoop() {
    std::unique_lock<std::mutex> lock(runMutex_);
    while (running_) {
        // Times out after kWakeMs for a normal pass, or returns early when Release clears
        // running_. The lock is dropped during the write so that Release and IsRunning do not wait
        // for storage.
        wake_.wait_for(lock, std::chrono::milliseconds(kWakeMs), [this] { return !running_; });
        if (!running_) break;
        lock.unlock();
        WriteTargets(false, SteadyMs());
        lock.lock();
    }
    lock.unlock();
    // Reached even if Release came before the first wait, so lines queued by then are still forced
    // out.
    WriteTargets(true, 0);
}

void LogModule::WriteTargets(bool force, uint64_t nowMs) {
    std::lock_guard<std::mutex> lock(targetsMutex_);
    for (auto& target : targets_) {
        // Immediate targets are written by their loggers; at exit everything is forced out.
        if (force || !target->IsImmediate()) target->WriteBuff(force, nowMs);
    }
}

// Gives null for an index out of range, a level above the threshold (5 against 4) or an
// unregistered slot. The acquire load pairs with the release store in RegisterCatagory, so whoever
// sees the target also sees the category's name.
ILogImpl* LogModule::TargetFor(int level, int category) {
    if (category < 0 || category >= kMaxCategories) return nullptr;
    if (level > threshold_.load(std::memory_order_relaxed)) return nullptr;
    return categories_[category].target.load(std::memory_order_acquire);
}

// Returns the prefix length, which AppendLine subtracts from an unsigned size, so the prefix must
// stay shorter than a line; the 63-byte cap on names helps to keep it so.
size_t LogModule::FormatPrefix(char* line, int level, int category) {
    // localtime_r takes the time-zone lock, so each thread redoes the stamp once a second only.
    thread_local time_t stampSecond = -1;
    thread_local char stamp[32];
    time_t now = time(nullptr);
    if (now != stampSecond) {
        struct tm local;
        localtime_r(&now, &local);
        strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
        stampSecond = now;
    }
    int n = snprintf(line, kMaxLine, "[%s] %s (%s): ", stamp, categories_[category].name.c_str(),
                     LogLevelName(level));
    return n < 0 ? 0 : static_cast<size_t>(n);
}

void LogModule::printf(int level, int category, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprintf(level, category, format, arguments);
    va_end(arguments);
}

void LogModule::vprintf(int level, int category, const char* format, va_list arguments) {
    ILogImpl* target = TargetFor(level, category);
    if (!target || !format) return;
    // One byte more than a line holds, so a message that must be cut is seen as such.
    char message[kMaxLine + 2];
    int length = vsnprintf(message, sizeof(message), format, arguments);
    if (length < 0) length = 0;
    // vsnprintf reports the length it wanted, not what it stored: for a 10000-byte message this
    // passes 4096, the bytes really in the buffer.
    Emit(level, category, target, message, std::min(static_cast<size_t>(length), sizeof(message) - 1));
}

void LogModule::print(int level, int category, const char* text) {
    ILogImpl* target = TargetFor(level, category);
    if (!target || !text) return;
    // Stops at 4096 bytes, enough for AppendLine to see that the text must be cut. Longer texts
    // that differ only past that point count as repeats.
    Emit(level, category, target, text, strnlen(text, kMaxLine + 1));
}

// For "x" three times and then "y", the first call appends "x", the next two append nothing, and
// the fourth appends the count 2 at the level of "x" before "y".
void LogModule::Emit(int level, int category, ILogImpl* target, const char* message, size_t length) {
    LogRepeatGate& gate = categories_[category].repeats;
    std::lock_guard<std::mutex> lock(gate.Mutex());
    const LogRepeatGate::Verdict verdict = gate.Pass(level, message, length);
    if (verdict.repeats) {
        const std::string text = RepeatedLineText(verdict.repeats);
        AppendLine(verdict.repeatLevel, category, target, text.data(), text.size());
    }
    if (verdict.write) AppendLine(level, category, target, message, length);
}

void LogModule::AppendLine(int level, int category, ILogImpl* target, const char* message, size_t length) {
    static constexpr char kCutMark[] = "\xE2\x80\xA6[cut]";
    static constexpr size_t kCutMarkLength = sizeof(kCutMark) - 1;
    char line[kMaxLine + 1];
    size_t used = FormatPrefix(line, level, category);
    // The whole line, line feed included, holds at most kMaxLine bytes.
    const size_t room = kMaxLine - 1 - used;
    if (length <= room) {
        memcpy(line + used, message, length);
        used += length;
    } else {
        // With a 40-byte prefix, room is 4054; a longer message keeps 4046 bytes, and the 8-byte
        // mark and line feed bring the line to 4095. message[keep] is the first byte left out, so
        // the loop steps back until that byte starts a character.
        size_t keep = room > kCutMarkLength ? room - kCutMarkLength : 0;
        // Never leave half a UTF-8 character in front of the mark.
        while (keep > 0 && (static_cast<unsigned char>(message[keep]) & 0xC0) == 0x80) --keep;
        memcpy(line + used, message, keep);
        used += keep;
        const size_t mark = std::min(kCutMarkLength, kMaxLine - 1 - used);
        memcpy(line + used, kCutMark, mark);
        used += mark;
    }
    line[used++] = '\n';
    target->Append(line, used);
}

// Without this, a count waits until a different line arrives in its category. Walks every slot
// through its atomic target rather than trusting categoryCount_, a plain int that registration
// changes.
void LogModule::FlushRepeats() {
    for (int i = 0; i < kMaxCategories; ++i) {
        ILogImpl* target = categories_[i].target.load(std::memory_order_acquire);
        LogRepeatGate& gate = categories_[i].repeats;
        std::lock_guard<std::mutex> lock(gate.Mutex());
        const LogRepeatGate::Verdict verdict = gate.Flush();
        if (target && verdict.repeats) {
            const std::string text = RepeatedLineText(verdict.repeats);
            AppendLine(verdict.repeatLevel, i, target, text.data(), text.size());
        }
    }
}

// The factory is asked first; after that "1" and "0" are reserved texts, and anything else is
// taken as a file path.
std::unique_ptr<ILogImpl> LogModule::CreateTarget(const std::string& target, bool keepOld) {
    if (factory_) {
        if (auto made = factory_(target, keepOld)) return made;
    }
    if (target == "1") return std::make_unique<StdoutLog>();
    if (target == "0") return std::make_unique<NulLog>();
    return std::make_unique<FileLog>(target, keepOld);
}

int LogModule::RegisterCatagory(const char* name, const char* target, bool immediate, bool keepOld) {
    if (!name) return -1;
    // Cut before the search, so names that share their first 63 bytes share one slot. A name
    // already present returns its index, and the other arguments are ignored.
    std::string wanted(name, strnlen(name, kCategoryNameMax));
    for (int i = 0; i < categoryCount_; ++i) {
        if (categories_[i].name == wanted) return i;
    }
    if (categoryCount_ >= kMaxCategories) return -1;
    // A null or empty target means the default "1", standard output unless the factory supplies
    // something else.
    std::string targetText = (target && *target) ? target : defaultTarget_;

    ILogImpl* chosen = nullptr;
    {
        std::lock_guard<std::mutex> lock(targetsMutex_);
        for (auto& existing : targets_) {
            if (targetText == existing->GetTarget()) chosen = existing.get();
        }
    }
    if (!chosen) {
        // Created outside targetsMutex_, so opening a file does not hold up the write thread.
        // keepOld and immediate take effect here only; a category that joins an existing target
        // does not change it.
        std::unique_ptr<ILogImpl> created = CreateTarget(targetText, keepOld);
        // Set before the target joins the list, so the write thread never meets it with the flag
        // still unset.
        if (immediate) created->SetImmediate(true);
        chosen = created.get();
        std::lock_guard<std::mutex> lock(targetsMutex_);
        targets_.push_back(std::move(created));
    }
    int index = categoryCount_++;
    // The name must be in place before the target is stored, since a non-null target is what lets
    // loggers use the slot.
    categories_[index].name = wanted;
    categories_[index].target.store(chosen, std::memory_order_release);
    return index;
}

ILogImpl* LogModule::CategoryTarget(int category) {
    if (category < 0 || category >= kMaxCategories) return nullptr;
    return categories_[category].target.load();
}

size_t LogModule::TargetCount() {
    std::lock_guard<std::mutex> lock(targetsMutex_);
    return targets_.size();
}
