#pragma once
// Loaders: small objects holding one reference to a packed sprite while they
// live. Destroying one cancels its request (its listener is then freed
// untold) and lets go of the sprite.
#include <cstdint>
#include <string>

#include "resource/obj/IBatchItemLoader.h"

class CCResCsprite;

// The whole file.
class CCResCspriteLoader : public IBatchItemLoader {
public:
    CCResCspriteLoader(const std::string& path, ResObj::Listner* listener, uint16_t priority,
                       bool texture_flag = false);
    ~CCResCspriteLoader() override;
    ResObj* GetObject() const override;
    CCResCsprite* GetSprite() const { return sprite_; }
    uint64_t GetRequestId() const { return request_id_; }

private:
    std::string path_;
    CCResCsprite* sprite_ = nullptr;
    uint64_t request_id_ = 0;
};

// One animation; "*" and "default" mean the whole file.
class CCResAnimatonCspriteLoader {
public:
    CCResAnimatonCspriteLoader(const std::string& path, const std::string& animation, ResObj::Listner* listener,
                               uint16_t priority, bool texture_flag);
    ~CCResAnimatonCspriteLoader();
    CCResAnimatonCspriteLoader(const CCResAnimatonCspriteLoader&) = delete;
    CCResAnimatonCspriteLoader& operator=(const CCResAnimatonCspriteLoader&) = delete;
    CCResCsprite* GetSprite() const { return sprite_; }
    uint64_t GetRequestId() const { return request_id_; }
    const std::string& GetAnimationName() const { return animation_; }

    static bool IsWholeFileName(const std::string& animation) {
        return animation == "*" || animation == "default";
    }

private:
    std::string path_, animation_;
    CCResCsprite* sprite_ = nullptr;
    uint64_t request_id_ = 0;
};

// Installs CCResCspriteLoader as BatchLoader's item loader.
void InstallCspriteBatchLoaders();
