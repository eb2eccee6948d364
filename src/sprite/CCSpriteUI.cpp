/*
 * Requests an animation by name and, on completion, shows its first frame and tells the waiting
 * callbacks. A load passes from the loader to the callback object, which picks the animation and
 * checks that its request is still the current one before it calls OnTextureFinish. A failed load,
 * a missing animation or an outdated request leaves the present picture in place.
 */
#include "sprite/CCSpriteUI.h"

#include "diag/Log.h"
#include "eng/FrameAnimation.h"
#include "eng/SpriteFrame.h"
#include "eng/Texture2D.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"

namespace {

constexpr uint32_t kGlNearest = 0x2600;

}  // namespace

eng::FrameAnimation* UIAnimationFor(CCResCsprite* sprite, const std::string& name) {
    if (sprite->GetFileKind() == CCResCsprite::kPlainPicture)
        return (name == "main" || name == "*" || name == "default") ? sprite->GetAnimationByName("main") : nullptr;
    if (name == "*") return sprite->GetFirstAnimation();
    if (name == "default") {
        eng::FrameAnimation* named = sprite->GetAnimationByName("default");
        return named ? named : sprite->GetFirstAnimation();
    }
    return sprite->GetAnimationByName(name);
}

// Completion of an interface sprite's load. The sprite owns the loader that
// owns this listener's request, so the sprite outlives any call to it.
class SpriteUILoadCallback final : public ResObj::Listner {
public:
    SpriteUILoadCallback(CCSpriteUI* owner, std::string animation) : owner_(owner), animation_(std::move(animation)) {}
    void SetRequestId(uint64_t id) { request_id_ = id; }

    void OnPreparedCompleted(ResObj* obj) override {
        auto* sprite = dynamic_cast<CCResCsprite*>(obj);
        if (!sprite || !owner_ || !sprite->IsOk()) return;
        eng::FrameAnimation* anim = UIAnimationFor(sprite, animation_);
        // Frame 0 is read below, so an animation without frames is treated as missing.
        if (!anim || anim->frameCount() == 0) {
            CCLog(1, "!! no Animation found with name: %s", animation_.c_str());
            return;
        }
        // Refuses a result from an earlier load: a callback holding id 5 does not match a sprite
        // now at 6, or at 0 after a reset, so an old frame cannot replace a newer picture.
        if (request_id_ != owner_->request_id_) {
            CCLog(1, "SpriteUILoadCallback error!!!!!: %s", animation_.c_str());
            return;
        }
        owner_->OnTextureFinish(anim->getFrames()[0].spriteFrame);
    }
    void Free() override { delete this; }

private:
    ~SpriteUILoadCallback() = default;
    CCSpriteUI* owner_;
    std::string animation_;
    uint64_t request_id_ = 0;
};

CCSpriteUI* CCSpriteUI::create() {
    auto* sprite = new CCSpriteUI();
    sprite->setAnchorPoint(0.5f, 0.5f);  // as every sprite
    sprite->autorelease();
    return sprite;
}

CCSpriteUI* CCSpriteUI::createWithSpriteFrame(eng::SpriteFrame* frame) {
    CCSpriteUI* sprite = create();
    sprite->setDisplayFrame(frame);
    return sprite;
}

CCSpriteUI* CCSpriteUI::createWithResCSpriteLoader(const char* file, const char* animation, bool texture_flag) {
    if (!file || !animation) return nullptr;
    CCSpriteUI* sprite = create();
    sprite->initWithResCspriteLoader(file, animation, texture_flag);
    return sprite;
}

CCSpriteUI::~CCSpriteUI() = default;

bool CCSpriteUI::initWithResCspriteLoader(const std::string& file, const std::string& animation, bool texture_flag) {
    // The old loader and id go first, so nothing from the earlier request matches while the new
    // names are set. The displayed frame is not touched here.
    loader_.reset();
    request_id_ = 0;
    texture_flag_ = texture_flag;
    setResNames(file, animation);
    resetSourceLoaded();
    if (file.size() <= 1) return true;
    auto* callback = new SpriteUILoadCallback(this, animation);
    // The request id is known only once the loader returned; a completion comes later.
    loader_ = std::make_unique<CCResAnimatonCspriteLoader>(file, animation, callback, kLoadPriority, texture_flag);
    request_id_ = loader_->GetRequestId();
    if (request_id_ != 0) callback->SetRequestId(request_id_);
    return true;
}

void CCSpriteUI::setAliasTexParameters() {
    // Remembered because the texture may arrive or change later. The filter is set on the texture
    // itself, so other sprites drawing from the same one are affected too.
    alias_ = true;
    if (getTexture()) getTexture()->setFilter(kGlNearest);
}

CCSpriteUI* CCSpriteUI::clone(CCSpriteUI* target) {
    if (!target) target = create();
    target->setPosition(getPosition().x, getPosition().y);
    target->setAnchorPoint(getAnchorPoint().x, getAnchorPoint().y);
    target->setColor(getColor());
    target->setOpacity(getOpacity());
    target->setFlipX(isFlipX());
    target->setFlipY(isFlipY());
    // The picture is requested again by name instead of taking over the current frame, so it
    // appears only when the target's own load completes.
    target->initWithResCspriteLoader(getResName(), getImageName(), false);
    return target;
}

void CCSpriteUI::OnTextureFinish(eng::SpriteFrame* frame) {
    // Held through the callbacks, which may release the last outside reference, because alias_ is
    // still read after them. The filter must follow setDisplayFrame(), which can bring in a
    // different texture.
    retain();
    setDisplayFrame(frame);
    onUISourceLoaded();
    if (alias_ && getTexture()) getTexture()->setFilter(kGlNearest);
    release();
}
