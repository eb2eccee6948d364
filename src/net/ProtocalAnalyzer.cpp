/*
 * Turns received payloads and connection events into calls of script globals. Init must run first,
 * as it reads the scene message type that OnRecv compares with the first four bytes of each
 * payload. Ordinary messages go directly to the script, while scene messages are unwrapped and
 * delivered between two scene switches. Event handlers use the existing script host and drop the
 * event when there is none.
 */
#include "net/ProtocalAnalyzer.h"

#include <string>

#include "net/MessageBuffers.h"
#include "net/NetWorkScriptExporter.h"
#include "net/NetworkManager.h"
#include "script/ScriptHost.h"

namespace {
// Assembles the value bytewise in little-endian order, so the address needs no alignment: 01 02 00
// 00 gives 513. The uint8_t casts stop bytes from 0x80 up from being sign-extended.
uint32_t LoadU32(const char* at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(at[0])) | static_cast<uint32_t>(static_cast<uint8_t>(at[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(at[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(at[3])) << 24;
}
}  // namespace

void ProtocalAnalyzer::Init() {
    ScriptHost* host = ScriptHost::GetSingleton();
    state_ = host->GetState();
    if (state_ != nullptr) NetWorkScriptExporter::Init(state_);
    int32_t sceneType = 0;
    hasSceneType_ = host->getLuaVariable("sss>i", "ConfigTable", "ScriptModule", "scene_protocal", &sceneType) == 0;
    // The cast keeps the bit pattern, so a negative configured value still matches the unsigned
    // type read from a payload.
    sceneType_ = hasSceneType_ ? static_cast<uint32_t>(sceneType) : 0;
}

void ProtocalAnalyzer::OnRecv(unsigned int connId, const char* data, int len) {
    // Four bytes are a type with an empty body, the smallest valid message.
    if (data == nullptr || len < 4 || len > kMaxPayload) return;
    // Events may outlive the script host at teardown; they must not make a new one.
    ScriptHost* host = ScriptHost::Existing();
    if (host == nullptr) return;
    uint32_t type = LoadU32(data);
    if (!hasSceneType_ || type != sceneType_) {
        // The body must be in place before the call, because OnNetRecv receives just the type and
        // connection id.
        SetReadMessage(type, data + 4, len - 4);
        host->CallGlobalFunctionAdv("OnNetRecv", "iI", static_cast<int32_t>(type), connId);
        return;
    }
    SceneMessage scene;
    // A malformed wrapper is dropped before the scene is switched, so nothing needs restoring.
    if (!UnwrapScene(data, len, &scene)) return;
    uint32_t previousKey = 0;
    // The script returns the key that was active until now; the last call hands it back to restore
    // that scene.
    host->CallGlobalFunctionAdv("OnHandleSceneChange", "I>I", scene.sceneKey, &previousKey);
    SetReadMessage(scene.innerType, scene.innerBody, scene.innerBodyLength);
    host->CallGlobalFunctionAdv("OnNetRecv", "iI", static_cast<int32_t>(scene.innerType), connId);
    uint32_t ignored = 0;
    host->CallGlobalFunctionAdv("OnHandleSceneChange", "I>I", previousKey, &ignored);
}

// Offsets are 4 for the scene key, 8 for the inner length, 12 for the inner type and 16 for the
// body. With len 20 the inner length may be at most 8, leaving a 4-byte body. A shorter inner
// length is accepted and the bytes behind it are ignored. The body points into data, so it lasts
// no longer than data does.
bool ProtocalAnalyzer::UnwrapScene(const char* data, int len, SceneMessage* out) {
    if (data == nullptr || len < 16) return false;
    uint32_t innerLength = LoadU32(data + 8);
    if (innerLength < 4 || innerLength > static_cast<uint32_t>(len - 12)) return false;
    out->sceneKey = LoadU32(data + 4);
    out->innerType = LoadU32(data + 12);
    out->innerBody = data + 16;
    out->innerBodyLength = static_cast<int32_t>(innerLength) - 4;
    return true;
}

void ProtocalAnalyzer::OnDisconnect(unsigned int connId) {
    ScriptHost* host = ScriptHost::Existing();
    if (host == nullptr) return;
    // Current() does not create a manager, which matters when a disconnect arrives during
    // teardown.
    if (NetworkManager* network = NetworkManager::Current()) {
        std::string error = network->GetErrorString();
        if (!error.empty()) {
            host->ErrorReport(error.c_str());
            // Cleared once reported, so the next disconnect does not repeat the same text.
            network->CleanError();
        }
    }
    host->CallGlobalFunctionAdv("OnNetDisconnect", "I", connId);
}

void ProtocalAnalyzer::OnConnect(bool ok, int seq, unsigned int connId, unsigned int ip, unsigned short port) {
    if (ScriptHost* host = ScriptHost::Existing())
        host->CallGlobalFunctionAdv("OnNetAsyncConnected", "biI", ok ? 1 : 0, seq, connId);
}
