/*
 * Starts a whole-file load and, when it completes, gives the file's first texture to the batch and
 * reports the source as loaded. The callback keeps a plain pointer to the batch, which relies on
 * the batch owning the loader that made the request. A failed load or a file without a texture
 * leaves the batch as it was.
 */
#include "sprite/CCSpriteBatchNodeUI.h"

#include "diag/Log.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteLoader.h"

class ResSpriteBatchNodeUILoadCallback final : public ResObj::Listner {
public:
    ResSpriteBatchNodeUILoadCallback(CCSpriteBatchNodeUI* owner, std::string file)
        : owner_(owner), file_(std::move(file)) {}

    void OnPreparedCompleted(ResObj* obj) override {
        auto* sprite = dynamic_cast<CCResCsprite*>(obj);
        if (!sprite || !sprite->IsOk()) return;
        eng::Texture2D* texture = sprite->GetFirstTexture2D();
        if (!texture) {
            CCLog(1, "!! no Texture2D found with res name: %s", file_.c_str());
            return;
        }
        owner_->OnTextureFinish(texture);
    }
    void Free() override { delete this; }

private:
    ~ResSpriteBatchNodeUILoadCallback() = default;
    CCSpriteBatchNodeUI* owner_;
    std::string file_;
};

CCSpriteBatchNodeUI* CCSpriteBatchNodeUI::create() {
    auto* batch = new CCSpriteBatchNodeUI();
    batch->autorelease();
    return batch;
}

CCSpriteBatchNodeUI* CCSpriteBatchNodeUI::createWithResCSpriteLoader(const char* file, unsigned capacity) {
    if (!file) return nullptr;
    CCSpriteBatchNodeUI* batch = create();
    batch->initWithResCspriteLoader(file, capacity);
    return batch;
}

CCSpriteBatchNodeUI::~CCSpriteBatchNodeUI() = default;

bool CCSpriteBatchNodeUI::initWithResCspriteLoader(const char* file, unsigned capacity) {
    if (!file) return false;
    // The old loader goes before the new names are set, so its request is not left running beside
    // the new one. A name of one character or less starts no load yet still returns true.
    // capacity_ is only kept for GetCapacity() and clone().
    loader_.reset();
    capacity_ = capacity;
    setResNames(file, "*");
    resetSourceLoaded();
    if (std::string(file).size() <= 1) return true;
    loader_ = std::make_unique<CCResAnimatonCspriteLoader>(file, "*", new ResSpriteBatchNodeUILoadCallback(this, file),
                                                           65505, false);
    request_id_ = loader_->GetRequestId();
    return true;
}

CCSpriteBatchNodeUI* CCSpriteBatchNodeUI::clone(CCSpriteBatchNodeUI* target) {
    if (!target) target = create();
    target->setPosition(getPosition().x, getPosition().y);
    target->initWithResCspriteLoader(getResName().c_str(), capacity_);
    for (eng::Node* child : getChildren()) {
        auto* sprite = dynamic_cast<eng::Sprite*>(child);
        // Children without a texture, or of another node type, are left out. The copies use
        // textures already present, so they do not wait for the target's own load.
        if (!sprite || !sprite->getTexture()) continue;
        eng::Sprite* copy = eng::Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect());
        if (!copy) continue;
        copy->setPosition(sprite->getPosition().x, sprite->getPosition().y);
        target->addChild(copy, sprite->getZOrder(), sprite->getTag());
    }
    return target;
}

void CCSpriteBatchNodeUI::OnTextureFinish(eng::Texture2D* texture) {
    // A callback run by onUISourceLoaded() may drop the last outside reference, so the batch holds
    // itself until the end.
    retain();
    // The first texture sets up the batch; a later one replaces it.
    setTexture(texture);
    onUISourceLoaded();
    release();
}
