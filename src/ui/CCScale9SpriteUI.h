#pragma once
// The interface's stretchable picture: a nine-slice sprite whose picture is
// the first frame of a packed sprite animation, sliced by the data stored with
// that frame. Empty until the picture arrives.
#include <cstdint>
#include <memory>
#include <string>

#include "eng/NineSliceSprite.h"
#include "sprite/CCUIResUser.h"

class CCResAnimatonCspriteLoader;
class Scale9LoadCallback;

class CCScale9SpriteUI : public eng::NineSliceSprite, public CCUIResUser {
public:
    static constexpr uint16_t kLoadPriority = 65505;

    static CCScale9SpriteUI* create();
    // Null when a name is null.
    static CCScale9SpriteUI* createWithResCSpriteLoader(const char* file, const char* animation);
    ~CCScale9SpriteUI() override;
    const char* ScriptTypeName() const override { return "CCScale9SpriteUI"; }

    // Drops the current load and loads the animation's first frame; false for
    // a null name. A file name of one character or none starts no load.
    bool initWithResCspriteLoader(const char* file, const char* animation);
    void OnTextureFinish(eng::SpriteFrame* frame);

    // The stretchable centre a frame's slicing data asks for (in its pixels);
    // the zero rectangle (the middle third) without usable data. A group with
    // too few rectangles logs one level-3 line naming file and animation.
    static eng::Rect CapInsetsOf(const eng::SpriteFrame* frame, const std::string& file,
                                 const std::string& animation);

private:
    friend class Scale9LoadCallback;
    CCScale9SpriteUI() = default;
    std::unique_ptr<CCResAnimatonCspriteLoader> loader_;
    uint64_t request_id_ = 0;
};
