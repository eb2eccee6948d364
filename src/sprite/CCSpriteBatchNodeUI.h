#pragma once
// A batch node taking the first texture of a packed sprite file once it has
// loaded; its children draw from that texture in one draw.
#include <cstdint>
#include <memory>
#include <string>

#include "eng/SpriteBatchNode.h"
#include "sprite/CCUIResUser.h"

class CCResAnimatonCspriteLoader;
class ResSpriteBatchNodeUILoadCallback;
namespace eng {
class Texture2D;
}

class CCSpriteBatchNodeUI : public eng::SpriteBatchNode, public CCUIResUser {
public:
    static CCSpriteBatchNodeUI* create();
    // Null for a null file.
    static CCSpriteBatchNodeUI* createWithResCSpriteLoader(const char* file, unsigned capacity);
    ~CCSpriteBatchNodeUI() override;
    const char* ScriptTypeName() const override { return "CCSpriteBatchNodeUI"; }

    // False for a null file; loads the whole file and takes its first texture.
    bool initWithResCspriteLoader(const char* file, unsigned capacity);
    // A copy loading the same file, with a copy of every sprite child.
    CCSpriteBatchNodeUI* clone(CCSpriteBatchNodeUI* target = nullptr);
    void OnTextureFinish(eng::Texture2D* texture);
    unsigned GetCapacity() const { return capacity_; }

private:
    friend class ResSpriteBatchNodeUILoadCallback;
    CCSpriteBatchNodeUI() = default;

    std::unique_ptr<CCResAnimatonCspriteLoader> loader_;
    uint64_t request_id_ = 0;
    unsigned capacity_ = kDefaultCapacity;
};
