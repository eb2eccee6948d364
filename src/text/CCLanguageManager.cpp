/*
 * Keeps a table of strings by key, filled from an XML language file that is read asynchronously
 * through the resource service, or synchronously from a file pack or the application package.
 * Asynchronous results go to the delegate and the script handler; the synchronous load just
 * returns its result. Starting a load or resetting raises currentSerial_, and a completion with an
 * older serial is dropped, so a superseded request cannot overwrite the table. A load empties the
 * table when it starts, not when it ends.
 */
#include "text/CCLanguageManager.h"

#include <vector>

#include "diag/Log.h"
#include "eng/Services.h"
#include "resource/MemTool.h"
#include "resource/pack/BaseFilePack.h"
#include "resource/service/ResService.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"

namespace {

// One request of the language table; completions of superseded requests are dropped.
class LanguageLoadListener final : public IResourceLoadListner {
public:
    LanguageLoadListener(uint64_t serial, std::string path) : serial_(serial), path_(std::move(path)) {}
    void OperationCompleted(unsigned long long, ResLoadInfo& info) override {
        CCLanguageManager::sharedInstance()->onLoadCompleted(serial_, info.result == RES_LOAD_SUCCESS, info.data,
                                                             info.len, path_);
    }
    void Free() override { delete this; }

private:
    uint64_t serial_;
    std::string path_;
};

// A path that could leave the folder it names.
bool HasParentSegment(const std::string& path) {
    size_t start = 0;
    // start may equal the size, for an empty path or after a trailing slash; the segment is then
    // empty and the next step ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

CCLanguageManager* CCLanguageManager::sharedInstance() {
    static CCLanguageManager* manager = new CCLanguageManager;
    return manager;
}

// The path must not be null, as it is made into a std::string; both callers test it first. True
// means the request was accepted, and the outcome comes later through notify.
bool CCLanguageManager::startLoad(const char* path) {
    // Raised before the request is made, so the listener carries the current number and all
    // earlier ones are out of date.
    ++currentSerial_;
    auto* listener = new LanguageLoadListener(currentSerial_, path);
    const uint64_t id = ResService::sharedResService()->RequestAsyncLoad(path, listener, kLoadPriority,
                                                                         RES_REQUEST_LOCAL, RES_HTTP_RETRY_NONE, "");
    return id != 0;
}

bool CCLanguageManager::loadLanguageFile(const char* path, int scriptHandler) {
    table_.clear();
    // Handler 0 means none. A handler passed again is kept, because releasing it would leave the
    // new load without its callback.
    if (scriptHandler_ != 0 && scriptHandler_ != scriptHandler) {
        if (ScriptHost* host = ScriptHost::Existing()) host->removeScriptHandler(scriptHandler_);
    }
    scriptHandler_ = scriptHandler;
    if (!path) {
        // Nothing was started: whatever is pending is not this caller's.
        ++currentSerial_;
        return false;
    }
    return startLoad(path);
}

bool CCLanguageManager::loadLanguageFile(const char* path, LanguageManagerDelegate* delegate) {
    table_.clear();
    if (delegate_ != nullptr || scriptHandler_ != 0) {
        // Only logged: the load goes on, and a delegate already set stays until reset.
        CCLog(1, "assertion failed:(%s) %s", "m_delegate == NULL && m_nScriptCallback == 0",
              "CANNOT load language file twice!");
    }
    if (!delegate_) delegate_ = delegate;
    if (!path) {
        ++currentSerial_;
        return false;
    }
    return startLoad(path);
}

// Callers empty table_ before they come here.
bool CCLanguageManager::LoadFromMemory(const void* data, size_t size, const std::string& name) {
    const LanguageParseResult result = ParseLanguageBytes(data, size, &table_);
    if (result.tooLarge) {
        CCLog(1, "language file %s: inflates past %zu bytes", name.c_str(), kMaxLanguageText);
    } else if (!result.ok) {
        CCLog(1, "language file %s: XML error at line %d", name.c_str(), result.errorLine);
    }
    return result.ok;
}

bool CCLanguageManager::SyncLoadLanguageFile(const char* path) {
    table_.clear();
    // A later asynchronous completion must not overwrite what is read here.
    ++currentSerial_;
    // Checked before either source is tried, so the rule holds for pack and package alike.
    if (!path || !*path || HasParentSegment(path)) return false;
    if (ResService* service = ResService::Existing()) {
        const RealPathInfo info = ResService::GetRealPathInfo(path);
        if (BaseFilePack* pack = service->FindExpectFilePack(info)) {
            ResLoadInfo read = pack->ReadFile(info);
            bool ok = false;
            if (read.result == RES_LOAD_SUCCESS) ok = LoadFromMemory(read.data, read.len, path);
            // Freed only after parsing, which reads straight from this buffer.
            MemTool::FreeResLoadInfo(read);
            // A file that was read from the pack settles the result even if it does not parse. The
            // application package is tried only when there is no pack or the read failed.
            if (read.result == RES_LOAD_SUCCESS || ok) return ok;
        }
    }
    // The application package: a leading "/" names its top, never the file system's.
    std::string relative = path;
    while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
    std::vector<char> bytes;
    if (relative.empty() || !eng::FileUtils::shared().getFileData(relative, &bytes)) return false;
    return LoadFromMemory(bytes.data(), bytes.size(), path);
}

void CCLanguageManager::onLoadCompleted(uint64_t serial, bool succeeded, const void* data, size_t size,
                                        const std::string& path) {
    if (serial != currentSerial_) return;
    bool ok = false;
    // Emptied again because updateStringForKey may have added entries during the wait; a failed
    // load thus ends with an empty table.
    table_.clear();
    if (succeeded) ok = LoadFromMemory(data, size, path);
    // Comes last, so the callbacks already see the new strings.
    notify(ok);
}

void CCLanguageManager::notify(bool ok) {
    if (delegate_) delegate_->batchLoadFinish(ok);
    // Tested after the delegate has run, since its callback may have reset the manager or set
    // another handler.
    if (scriptHandler_ == 0) return;
    ScriptHost* host = ScriptHost::Existing();
    if (!host || host->IsClosed()) return;
    // The handler may load again (and so release itself): call the one held now.
    lua_State* L = host->GetState();
    // The height is noted so that whatever the call leaves on the Lua stack can be cut off at the
    // end.
    const int top = lua_gettop(L);
    host->SaveStackTop();
    if (host->pushFunction(scriptHandler_)) {
        host->CallFunctionInStackTop("LanguageManager::_finishedLoading", "b", static_cast<int>(ok));
    }
    host->RestoreStackTop();
    if (lua_gettop(L) > top) lua_settop(L, top);
}

// The pointer leads into table_: the next load or reset ends its life, and updateStringForKey
// changes the text behind it.
const std::string* CCLanguageManager::getStringByKey(const std::string& key) const {
    auto found = table_.find(key);
    return found == table_.end() ? nullptr : &found->second;
}

void CCLanguageManager::updateStringForKey(const std::string& key, const std::string& text) {
    table_[key] = text;
}

std::string CCLanguageManager::getFileContentString() const {
    return WriteLanguageFile(table_);
}

void CCLanguageManager::reset() {
    table_.clear();
    if (scriptHandler_ != 0) {
        if (ScriptHost* host = ScriptHost::Existing()) host->removeScriptHandler(scriptHandler_);
    }
    scriptHandler_ = 0;
    delegate_ = nullptr;
    // Makes a completion still under way out of date, so it cannot refill the table after the
    // reset.
    ++currentSerial_;
}
