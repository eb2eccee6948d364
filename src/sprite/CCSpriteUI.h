#pragma once
// An interface sprite: shows one animation's first frame of a packed sprite
// file (or a plain picture) once it has loaded; empty until then.
#include <cstdint>
#include <memory>
#include <string>

#include "eng/Sprite.h"
#include "sprite/CCUIResUser.h"

class CCResAnimatonCspriteLoader;
class CCResCsprite;
class SpriteUILoadCallback;
namespace eng {
class FrameAnimation;
class SpriteFrame;
}

// The animation an interface picture shows for name: a plain picture's "main"
// (also for "*" and "default"); in a packed file "*" is the first animation,
// "default" that one or the first, any other name itself. Null when missing.
eng::FrameAnimation* UIAnimationFor(CCResCsprite* sprite, const std::string& name);

class CCSpriteUI : public eng::Sprite, public CCUIResUser {
public:
    static constexpr uint16_t kLoadPriority = 65505;

    static CCSpriteUI* create();
    static CCSpriteUI* createWithSpriteFrame(eng::SpriteFrame* frame);
    // Null when either name is null.
    static CCSpriteUI* createWithResCSpriteLoader(const char* file, const char* animation, bool texture_flag = false);
    ~CCSpriteUI() override;
    const char* ScriptTypeName() const override { return "CCSpriteUI"; }

    // Abandons the current load and loads animation of file ("*": the first
    // animation by name, "default": that one or the first). The old picture
    // stays until the new one arrives. No load for a name of one character or less.
    bool initWithResCspriteLoader(const std::string& file, const std::string& animation, bool texture_flag = false);
    // Nearest-neighbour filtering for the texture, now and when it arrives.
    void setAliasTexParameters();
    // A sprite loading the same picture (into target when given).
    CCSpriteUI* clone(CCSpriteUI* target = nullptr);
    // The frame arrived: shown, callbacks told.
    void OnTextureFinish(eng::SpriteFrame* frame);
    uint64_t GetRequestId() const { return request_id_; }

private:
    friend class SpriteUILoadCallback;
    CCSpriteUI() = default;

    std::unique_ptr<CCResAnimatonCspriteLoader> loader_;
    uint64_t request_id_ = 0;
    bool texture_flag_ = false;
    bool alias_ = false;
};
