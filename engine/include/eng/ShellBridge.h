#pragma once
// Calls out of the game into the app shell's static helper methods, asked by
// class, method and signature, e.g. ("PlatformHelper", "getSdcardRootPath",
// "()Ljava/lang/String;").
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace eng {

struct NullString {
    bool operator==(const NullString&) const { return true; }
};
using ShellValue = std::variant<NullString, bool, int32_t, int64_t, float, double, std::string>;

// Text form of a value for call logs: strings as-is, numbers in decimal, bools as true/false.
std::string ShellValueText(const ShellValue& value);

class ShellBridge {
public:
    virtual ~ShellBridge() = default;
    // nullopt: the method lookup failed (no such method in the shell).
    virtual std::optional<ShellValue> CallStatic(const std::string& cls, const std::string& method,
                                                 const std::string& signature,
                                                 const std::vector<ShellValue>& args) = 0;

    static ShellBridge* get();            // null until set
    static void set(ShellBridge* bridge);  // not owned
};

// The Linux host's shell: a registry of answers keyed by "Class|method|sig".
class HostShellBridge : public ShellBridge {
public:
    using Handler = std::function<ShellValue(const std::vector<ShellValue>& args)>;
    struct Call {
        std::string key;
        std::vector<ShellValue> args;
        bool found;
    };

    static std::string Key(const std::string& cls, const std::string& method, const std::string& sig);
    void Set(const std::string& key, Handler handler);
    void Remove(const std::string& key);
    std::vector<Call> Calls() const;
    void ClearCalls();

    std::optional<ShellValue> CallStatic(const std::string& cls, const std::string& method,
                                         const std::string& signature,
                                         const std::vector<ShellValue>& args) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::vector<Call> calls_;
};

}  // namespace eng
