/*
 * Ties a sprite request to the lifetime of a loader object. The constructor sends the request
 * through the shared manager and retains the sprite it returns; the destructor withdraws the
 * request and listener before giving that reference back. An animation loader also schedules its
 * animation for delayed removal.
 */
#include "sprite/CCResCspriteLoader.h"

#include "resource/obj/BatchLoader.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteManager.h"

CCResCspriteLoader::CCResCspriteLoader(const std::string& path, ResObj::Listner* listener, uint16_t priority,
                                       bool texture_flag)
    : path_(path) {
    ResObj* obj = nullptr;
    request_id_ = CCResCspriteManager::sharedCCResCspriteManger()->AsyncLoad(path_, listener, &obj, texture_flag,
                                                                            priority);
    sprite_ = static_cast<CCResCsprite*>(obj);
    if (sprite_) sprite_->retain();
}

CCResCspriteLoader::~CCResCspriteLoader() {
    if (!sprite_) return;
    // Existing() rather than the shared getter, so a loader destroyed after the manager does not
    // create a new one.
    if (CCResCspriteManager* manager = CCResCspriteManager::Existing()) manager->CancelAsyncLoad(path_, request_id_);
    // The sprite may have left the manager, so the name no longer finds it.
    sprite_->RemoveLoadedListner(request_id_);
    sprite_->release();
}

ResObj* CCResCspriteLoader::GetObject() const {
    return sprite_;
}

CCResAnimatonCspriteLoader::CCResAnimatonCspriteLoader(const std::string& path, const std::string& animation,
                                                       ResObj::Listner* listener, uint16_t priority,
                                                       bool texture_flag)
    : path_(path), animation_(animation) {
    CCResCspriteManager* manager = CCResCspriteManager::sharedCCResCspriteManger();
    ResObj* obj = nullptr;
    // Whole-file names must go to AsyncLoad, as AsyncAnimatinLoad would look them up as ordinary
    // animation names.
    if (IsWholeFileName(animation_)) {
        request_id_ = manager->AsyncLoad(path_, listener, &obj, texture_flag, priority);
    } else {
        request_id_ = manager->AsyncAnimatinLoad(path_, animation_, listener, &obj, texture_flag, priority);
    }
    sprite_ = static_cast<CCResCsprite*>(obj);
    if (sprite_) sprite_->retain();
}

CCResAnimatonCspriteLoader::~CCResAnimatonCspriteLoader() {
    if (!sprite_) return;
    if (CCResCspriteManager* manager = CCResCspriteManager::Existing()) manager->CancelAsyncLoad(path_, request_id_);
    // The manager may have served this request whole, so the listener can wait in either list;
    // both are cleared under the same id.
    sprite_->RemoveAnimationListener(request_id_);
    sprite_->RemoveLoadedListner(request_id_);
    // Needs the sprite alive, hence before release(). It does nothing when the file has since
    // become whole.
    if (!IsWholeFileName(animation_)) sprite_->RemoveBackAnimatinByName(animation_);
    sprite_->release();
}

void InstallCspriteBatchLoaders() {
    // The factory passes priority before listener, the constructor takes them the other way round.
    // Batch items load without the texture flag.
    BatchLoader::SetItemLoaderFactory([](const std::string& name, uint16_t priority, ResObj::Listner* listener) {
        return new CCResCspriteLoader(name, listener, priority);
    });
}
