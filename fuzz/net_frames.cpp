// The frame cutter over peer bytes cut into reads of varying sizes, then every
// delivered payload as the analyzer takes it (scene unwrapping included) and
// the message reads a script could make over its body.
//
// Input: byte 0 seeds the read sizes; the rest is the stream from the peer.
// Within each delivered body its own bytes choose the reads.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/FrameCutter.h"
#include "net/MessageBuffers.h"
#include "net/MessageFiles.h"
#include "net/MessageFormat.h"
#include "net/NetMemory.h"
#include "net/ProtocalAnalyzer.h"

namespace {

// Reads chosen by the body's own bytes, as a hostile server would steer a script.
void ReadLikeAScript() {
    const std::string body(g_read_msg, static_cast<size_t>(g_read_msg_length));
    for (size_t op = 0; op < body.size() && op < 48; ++op) {
        uint8_t choice = static_cast<uint8_t>(body[op]);
        switch (choice % 14) {
            case 10: {
                int32_t width = 0;
                if (op + 4 < body.size()) memcpy(&width, body.data() + op + 1, 4);
                ReadStringField(choice & 0x80 ? width : choice % 40);
                break;
            }
            case 11: {
                std::string name;
                if (ReadFileField(&name)) unlink((GetFileSavePath() + "/" + name).c_str());
                break;
            }
            case 12: {
                std::string format = body.substr(op + 1, choice % 16);
                ReadFormatted(format.c_str(), 64, [](const FormatValue&) {});
                break;
            }
            case 13: MsgToHexString(); break;
            default: ReadField(static_cast<FieldKind>(choice % 10)); break;
        }
    }
}

struct Deliver : FrameCutter::Sink {
    void OnFrame(char* payload, int32_t length) override {
        if (length >= 4 && length <= ProtocalAnalyzer::kMaxPayload) {
            uint32_t type;
            memcpy(&type, payload, 4);
            SetReadMessage(type, payload + 4, length - 4);
            ReadLikeAScript();
            SceneMessage scene;
            if (ProtocalAnalyzer::UnwrapScene(payload, length, &scene)) {
                SetReadMessage(scene.innerType, scene.innerBody, scene.innerBodyLength);
                ReadLikeAScript();
            }
        }
        MsgMemFree(payload);
    }
    void OnPolicyRequest() override {}
};

const std::string& SaveDirectory() {
    static std::string directory = [] {
        char pattern[] = "/tmp/fuzz_net_frames_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    return directory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SetFileSavePath(SaveDirectory());
    uint32_t seed = data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    FrameCutter cutter(1048576);
    Deliver sink;
    while (left > 0) {
        seed = seed * 1103515245u + 12345u;
        size_t read = 1 + (seed >> 16) % (seed & 1 ? 7 : 3000);
        if (read > left) read = left;
        if (!cutter.Feed(stream, static_cast<int32_t>(read), sink)) break;
        stream += read;
        left -= read;
    }
    return 0;
}
