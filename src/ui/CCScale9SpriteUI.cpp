/*
 * Draws a stretchable sprite from the first frame of a named animation that is loaded through a
 * resource loader. Starting a load hands the loader a listener; once the picture is ready, the
 * listener looks up the animation and passes its first frame to the control, which works out the
 * cap insets and rebuilds itself. Control and listener each hold the request id, and a result
 * counts only while the two agree.
 */
#include "ui/CCScale9SpriteUI.h"

#include "diag/Log.h"
#include "eng/FrameAnimation.h"
#include "eng/SpriteFrame.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"
#include "sprite/CCSpriteUI.h"

// Completion of the picture's load. The control owns the loader that owns
// this listener's request, so the control outlives any call to it.
class Scale9LoadCallback final : public ResObj::Listner {
public:
    Scale9LoadCallback(CCScale9SpriteUI* owner, std::string animation)
        : owner_(owner), animation_(std::move(animation)) {}
    void SetRequestId(uint64_t id) { request_id_ = id; }

    void OnPreparedCompleted(ResObj* obj) override {
        auto* sprite = dynamic_cast<CCResCsprite*>(obj);
        if (!sprite || !sprite->IsOk()) return;
        eng::FrameAnimation* anim = UIAnimationFor(sprite, animation_);
        if (!anim || anim->frameCount() == 0) {
            CCLog(1, "!! no Animation found with name: %s", animation_.c_str());
            return;
        }
        if (request_id_ != owner_->request_id_) return;
        owner_->OnTextureFinish(anim->getFrames()[0].spriteFrame);
    }
    void Free() override { delete this; }

private:
    ~Scale9LoadCallback() = default;
    CCScale9SpriteUI* owner_;
    std::string animation_;
    uint64_t request_id_ = 0;
};

CCScale9SpriteUI* CCScale9SpriteUI::create() {
    auto* sprite = new CCScale9SpriteUI();
    sprite->setAnchorPoint(0.5f, 0.5f);
    sprite->autorelease();
    return sprite;
}

CCScale9SpriteUI* CCScale9SpriteUI::createWithResCSpriteLoader(const char* file, const char* animation) {
    if (!file || !animation) return nullptr;
    CCScale9SpriteUI* sprite = create();
    sprite->initWithResCspriteLoader(file, animation);
    return sprite;
}

CCScale9SpriteUI::~CCScale9SpriteUI() = default;

bool CCScale9SpriteUI::initWithResCspriteLoader(const char* file, const char* animation) {
    if (!file || !animation) return false;
    loader_.reset();
    // Both ids are 0 while the loader is being constructed, so a picture delivered during that
    // call still passes the listener's check.
    request_id_ = 0;
    setResNames(file, animation);
    resetSourceLoaded();
    // A name of at most one byte starts no load, yet true is returned: the result means the names
    // were accepted, not that a picture is coming.
    if (std::string(file).size() <= 1) return true;
    auto* callback = new Scale9LoadCallback(this, animation);
    loader_ = std::make_unique<CCResAnimatonCspriteLoader>(file, animation, callback, kLoadPriority, false);
    request_id_ = loader_->GetRequestId();
    if (request_id_ != 0) callback->SetRequestId(request_id_);
    return true;
}

// Picks the stretchable area from the frame's hit rectangles. Without the flag, modes 1 and 2
// collapse the second rectangle to its far edge: in mode 1, x 10 and width 20 give x 30 and width
// 0. The count check must come first, as it guards rects[1] and rects[4].
eng::Rect CCScale9SpriteUI::CapInsetsOf(const eng::SpriteFrame* frame, const std::string& file,
                                       const std::string& animation) {
    const std::vector<eng::Rect>& rects = frame->hitRects();
    const uint32_t mode = frame->hitValue();
    const size_t needed = mode == 1 || mode == 2 ? 2 : mode == 3 ? 5 : 0;
    if (needed && rects.size() < needed) {
        CCLog(3, "CCScale9SpriteUI: %s %s: slicing mode %u needs %zu rectangles, has %zu; the middle third is used",
              file.c_str(), animation.c_str(), static_cast<unsigned>(mode), needed, rects.size());
        return eng::Rect{};
    }
    switch (mode) {
        case 1: {
            const eng::Rect& r = rects[1];
            return frame->hitFlag() ? r : eng::Rect{r.x + r.width, r.y, 0, r.height};
        }
        case 2: {
            const eng::Rect& r = rects[1];
            return frame->hitFlag() ? r : eng::Rect{r.x, r.y + r.height, r.width, 0};
        }
        case 3: return rects[4];
        default: return eng::Rect{};
    }
}

void CCScale9SpriteUI::OnTextureFinish(eng::SpriteFrame* frame) {
    if (!frame) return;
    // Code told of the loaded source may release the control, so it is held until the end.
    retain();
    if (initWithFrame(frame, CapInsetsOf(frame, getResName(), getImageName()))) {
        markPositionsDirty();
        onUISourceLoaded();
    }
    release();
}
