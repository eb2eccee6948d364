#pragma once
// Hands one decode job of a packed sprite back to it. The sprite forgets the
// listener when it drops the job, so a late answer reaches nobody.
#include <cstdint>

#include "sprite/TexDecoder.h"

class CCResCsprite;

class CSpriteTexDecodeListner final : public TexDecoder::Listner {
public:
    explicit CSpriteTexDecodeListner(CCResCsprite* owner) : owner_(owner) {}
    void SetJob(uint32_t job) { job_ = job; }
    void Forget() { owner_ = nullptr; }

    void OnDecodeCompleted(std::vector<TextureDecoderResult>& results, bool all_ok) override;
    void Free() override;

private:
    ~CSpriteTexDecodeListner() = default;
    CCResCsprite* owner_;
    uint32_t job_ = 0;
    bool told_ = false;
};
