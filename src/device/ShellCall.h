#pragma once
// Typed calls of the app shell's static helper methods. Every call goes through
// eng::ShellBridge; a missing bridge, a failed method lookup or an answer of
// another type gives the failure value of the call.
#include <cstdint>
#include <string>
#include <vector>

#include "eng/ShellBridge.h"

namespace shell {

// The shell's general helper and its platform SDK helper.
inline constexpr const char* kEngineHelper = "EngineHelper";
inline constexpr const char* kPlatformHelper = "PlatformHelper";

// Signatures used by the calls below.
inline constexpr const char* kSigString = "()Ljava/lang/String;";
inline constexpr const char* kSigFloat = "()F";
inline constexpr const char* kSigLong = "()J";
inline constexpr const char* kSigBool = "()Z";
inline constexpr const char* kSigVoid = "()V";

// "()Ljava/lang/String;" method; empty on failure or a null answer.
std::string CallString(const char* cls, const char* method);
// "()F" method; 0 on failure.
float CallFloat(const char* cls, const char* method);
// "()J" method; 0 on failure.
int64_t CallLong(const char* cls, const char* method);
// Any method answering a boolean; false on failure.
bool CallBool(const char* cls, const char* method, const char* signature,
              const std::vector<eng::ShellValue>& args = {});
// Any method whose answer is not used; false when the lookup failed.
bool CallVoid(const char* cls, const char* method, const char* signature,
              const std::vector<eng::ShellValue>& args = {});

}  // namespace shell
