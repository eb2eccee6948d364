#pragma once
// The interface texts of the game by key, from one language file at a time.
// Layouts resolve "#key:" references through it. Main thread only.
#include <cstdint>
#include <string>

#include "text/LanguageFileParser.h"

// Told once when a load started with it finishes.
struct LanguageManagerDelegate {
    virtual void batchLoadFinish(bool ok) = 0;

protected:
    ~LanguageManagerDelegate() = default;
};

class CCLanguageManager {
public:
    static constexpr unsigned short kLoadPriority = 65505;

    static CCLanguageManager* sharedInstance();

    // Clears the table and loads path through the resource service; the script
    // handler (0 for none) replaces an earlier one and is called with the
    // outcome. False for a null path or a request the service refuses.
    bool loadLanguageFile(const char* path, int scriptHandler);
    // The same, telling a native delegate; a delegate once set stays.
    bool loadLanguageFile(const char* path, LanguageManagerDelegate* delegate);
    // Clears the table and reads path now: from the pack that owns it, else
    // from the application package.
    bool SyncLoadLanguageFile(const char* path);
    // Parses bytes as a language file (inflating them when compressed); name labels log lines.
    bool LoadFromMemory(const void* data, size_t size, const std::string& name);

    // Null when the key is absent.
    const std::string* getStringByKey(const std::string& key) const;
    void updateStringForKey(const std::string& key, const std::string& text);
    // True once a load with a handler or a delegate has been started.
    bool isLoaded() const { return delegate_ != nullptr || scriptHandler_ != 0; }
    std::string getFileContentString() const;
    const LanguageTable& table() const { return table_; }

    // The serial of the latest load; completions of earlier ones are ignored.
    uint64_t currentLoad() const { return currentSerial_; }
    // Completion of the request of serial (older requests are ignored).
    void onLoadCompleted(uint64_t serial, bool succeeded, const void* data, size_t size, const std::string& path);
    // Drops the table, the handler and the delegate (tests, shutdown).
    void reset();

private:
    CCLanguageManager() = default;
    bool startLoad(const char* path);
    void notify(bool ok);

    LanguageTable table_;
    LanguageManagerDelegate* delegate_ = nullptr;
    int scriptHandler_ = 0;
    uint64_t currentSerial_ = 0;
};
