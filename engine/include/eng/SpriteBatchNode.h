#pragma once
// A node whose sprite children all show one texture. It draws them itself, in
// their visit order, as one run of clip-space quads sharing one render state.
// It can also hold quads of its own (node space, written by index), drawn
// through its transform before its children.
#include <string>
#include <vector>

#include "eng/DrawTypes.h"
#include "eng/Node.h"
#include "eng/RenderSink.h"

namespace eng {

class GLProgram;
class Texture2D;

class SpriteBatchNode : public Node {
public:
    static constexpr int kDefaultCapacity = 29;

    // The picture of the file through the texture cache; null when it cannot be read.
    static SpriteBatchNode* create(const std::string& path, int capacity = kDefaultCapacity);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, int capacity = kDefaultCapacity);
    ~SpriteBatchNode() override;
    const char* ScriptTypeName() const override { return "SpriteBatchNode"; }

    Texture2D* getTexture() const { return texture_; }
    void setTexture(Texture2D* texture);
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }
    // Quads reserved ahead; grows as children arrive and as quads are written.
    int getCapacity() const { return capacity_; }
    // Grows the capacity to at least count (never shrinks it).
    void reserveCapacity(int count);

    // The quads of its own: writing past the count extends it (with empty
    // quads between); setQuadCount cuts or extends it to exactly count.
    void updateQuad(const V3F_C4B_T2F_Quad& quad, int index);
    void setQuadCount(int count);
    int getQuadCount() const { return static_cast<int>(ownQuads_.size()); }
    // The quad at index; null outside the count.
    const V3F_C4B_T2F_Quad* getQuad(int index) const;

    // A program of its own (retained); null goes back to "ShaderPositionTextureColorNMVP".
    void setShaderProgram(GLProgram* program);
    GLProgram* getShaderProgram();
    // Grey or red drawing of the batch, as on a sprite: a program set by hand wins.
    void setShade(SpriteShade shade) { shade_ = shade; }
    SpriteShade getShade() const { return shade_; }
    // The node colour, given to a program that reads the colour uniform u_color.
    void setColor(Color3B color) { color_ = color; }
    Color3B getColor() const { return color_; }

    // Takes sprites only (their own texture is not used: the batch's is); other nodes are refused.
    void addChild(Node* child, int z = 0, int tag = -1) override;
    // Collects the visible sprites below it (sprites under sprites too; other
    // nodes are skipped with their subtrees) and queues their quads at once.
    void visit(const Mat4& parentTransform) override;

protected:
    SpriteBatchNode() = default;

private:
    void collect(Node* node, const Mat4& parentTransform);

    Texture2D* texture_ = nullptr;
    BlendFunc blend_;
    GLProgram* program_ = nullptr;  // retained
    bool ownProgram_ = false;
    SpriteShade shade_ = SpriteShade::Normal;
    Color3B color_;
    int capacity_ = 0;
    std::vector<V3F_C4B_T2F_Quad> ownQuads_;
    std::vector<V3F_C4B_T2F_Quad> quads_;  // what the last visit queued, in clip space
    QuadDraw queued_;
};

}  // namespace eng
