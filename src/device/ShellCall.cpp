/*
 * Turns untyped bridge answers into plain C++ values. Each typed function calls Call, which yields
 * an empty optional when there is no bridge or the bridge returns none, and then tests which type
 * the variant holds. Callers cannot tell a failure from a genuine empty text, 0 or false.
 */
#include "device/ShellCall.h"

#include <optional>

namespace shell {
namespace {

std::optional<eng::ShellValue> Call(const char* cls, const char* method, const char* signature,
                                    const std::vector<eng::ShellValue>& args) {
    eng::ShellBridge* bridge = eng::ShellBridge::get();
    if (!bridge) return std::nullopt;
    return bridge->CallStatic(cls, method, signature, args);
}

}  // namespace

std::string CallString(const char* cls, const char* method) {
    auto answer = Call(cls, method, kSigString, {});
    if (!answer) return {};
    // The pointer form of get_if gives null for another type, where std::get would throw.
    if (const auto* text = std::get_if<std::string>(&*answer)) return *text;
    return {};
}

float CallFloat(const char* cls, const char* method) {
    auto answer = Call(cls, method, kSigFloat, {});
    if (!answer) return 0;
    // Wider or integer answers are converted rather than rejected: an int32_t 1080 becomes
    // 1080.0f.
    if (const auto* f = std::get_if<float>(&*answer)) return *f;
    if (const auto* d = std::get_if<double>(&*answer)) return static_cast<float>(*d);
    if (const auto* i = std::get_if<int32_t>(&*answer)) return static_cast<float>(*i);
    return 0;
}

int64_t CallLong(const char* cls, const char* method) {
    auto answer = Call(cls, method, kSigLong, {});
    if (!answer) return 0;
    if (const auto* l = std::get_if<int64_t>(&*answer)) return *l;
    // A 32-bit answer widens without loss, so both integer sizes are accepted.
    if (const auto* i = std::get_if<int32_t>(&*answer)) return *i;
    return 0;
}

bool CallBool(const char* cls, const char* method, const char* signature,
              const std::vector<eng::ShellValue>& args) {
    auto answer = Call(cls, method, signature, args);
    if (!answer) return false;
    if (const auto* b = std::get_if<bool>(&*answer)) return *b;
    // An integer counts as true unless it is zero, so 2 gives true.
    if (const auto* i = std::get_if<int32_t>(&*answer)) return *i != 0;
    return false;
}

bool CallVoid(const char* cls, const char* method, const char* signature,
              const std::vector<eng::ShellValue>& args) {
    // Success means that some answer came back; its type and value are not looked at.
    return Call(cls, method, signature, args).has_value();
}

}  // namespace shell
