/*
 * Draws many quads of one texture in a single queued draw. visit transforms the quads kept in
 * ownQuads_, then walks the child sprites with collect, which appends theirs, and hands the
 * combined quads_ array to the sink. Child sprites supply geometry and vertex colours, while
 * texture, program and blend come from the batch.
 */
#include "eng/SpriteBatchNode.h"

#include <algorithm>

#include "eng/GLProgram.h"
#include "eng/MatrixStack.h"
#include "eng/ShaderCache.h"
#include "eng/Sprite.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

SpriteBatchNode* SpriteBatchNode::create(const std::string& path, int capacity) {
    Texture2D* texture = TextureCache::shared().addImage(path);
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    if (!texture) return nullptr;
    SpriteBatchNode* batch = new SpriteBatchNode();
    batch->setTexture(texture);
    batch->reserveCapacity(std::max(capacity, 1));
    batch->autorelease();
    return batch;
}

SpriteBatchNode::~SpriteBatchNode() {
    if (texture_) texture_->release();
    if (program_) program_->release();
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
}

// A smaller count is ignored; the number of quads stays as it is.
void SpriteBatchNode::reserveCapacity(int count) {
    if (count <= capacity_) return;
    capacity_ = count;
    ownQuads_.reserve(static_cast<size_t>(count));
}

void SpriteBatchNode::updateQuad(const V3F_C4B_T2F_Quad& quad, int index) {
    if (index < 0) return;
    // Writing past the end grows the array: index 3 in an empty batch makes four quads, the first
    // three value-initialised.
    if (index >= getQuadCount()) setQuadCount(index + 1);
    ownQuads_[static_cast<size_t>(index)] = quad;
}

void SpriteBatchNode::setQuadCount(int count) {
    count = std::max(count, 0);
    reserveCapacity(count);
    ownQuads_.resize(static_cast<size_t>(count));
}

const V3F_C4B_T2F_Quad* SpriteBatchNode::getQuad(int index) const {
    if (index < 0 || index >= getQuadCount()) return nullptr;
    // Points into the vector, so it is good until a call that grows the quads.
    return &ownQuads_[static_cast<size_t>(index)];
}

void SpriteBatchNode::setShaderProgram(GLProgram* program) {
    if (program) program->retain();
    if (program_) program_->release();
    program_ = program;
    ownProgram_ = program != nullptr;
}

GLProgram* SpriteBatchNode::getShaderProgram() {
    if (!program_) {
        program_ = ShaderCache::shared().programForKey(kShaderPositionTextureColorNMVP);
        if (program_) program_->retain();
    }
    return program_;
}

void SpriteBatchNode::addChild(Node* child, int z, int tag) {
    // Null and non-sprite children are silently ignored, as collect could get no quad from them.
    if (!dynamic_cast<Sprite*>(child)) return;
    Node::addChild(child, z, tag);
    reserveCapacity(static_cast<int>(getChildrenCount()));
}

void SpriteBatchNode::collect(Node* node, const Mat4& parentTransform) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    // A hidden sprite takes its whole subtree out.
    if (!sprite || !sprite->isVisible()) return;
    const Mat4 transform = parentTransform * sprite->nodeToParentTransform();
    const std::vector<Node*>& children = sprite->getChildren();
    size_t i = 0;
    // Counts on children being sorted by z-order: with -1, 0 and 2, the first goes in behind the
    // sprite's own quad and the other two over it.
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) collect(children[i], transform);
    quads_.emplace_back();
    sprite->transformQuad(transform, &quads_.back());
    for (; i < children.size(); ++i) collect(children[i], transform);
}

void SpriteBatchNode::visit(const Mat4& parentTransform) {
    if (!isVisible()) return;
    RenderSink* sink = RenderSink::current();
    GLProgram* program = getShaderProgram();
    // Its own shade, else its subtree's, else the one it is drawn under.
    SpriteShade shade = shade_ != SpriteShade::Normal ? shade_ : getTreeShade();
    if (shade == SpriteShade::Normal) shade = Node::inheritedShade();
    if (!ownProgram_ && shade != SpriteShade::Normal)
        program = ShaderCache::shared().programForKey(shade == SpriteShade::Grey ? kShaderPositionGray : kShaderPositionRed);
    const Mat4 transform = parentTransform * nodeToParentTransform();
    // The batch's own quads come first, under those of the children; the resize also drops the
    // quads collected in the previous visit.
    quads_.resize(ownQuads_.size());
    for (size_t i = 0; i < ownQuads_.size(); ++i) Sprite::TransformQuad(transform, ownQuads_[i], &quads_[i]);
    for (Node* child : children_) collect(child, transform);
    if (!sink || !texture_ || !program || quads_.empty()) return;
    // Cleared so that a colour uniform set for an earlier program does not linger. quads_.data()
    // is taken after collecting, since growth may move the array.
    queued_ = QuadDraw{};
    queued_.quads = quads_.data();
    queued_.quadCount = static_cast<int>(quads_.size());
    queued_.texture = texture_;
    queued_.program = program;
    queued_.blend = blend_;
    // Colour bytes are scaled to the range 0 to 1, so 51 becomes 0.2; alpha is fixed at 1.
    if (program->getUniformLocation("u_color") >= 0) {
        queued_.colorUniformName = "u_color";
        queued_.colorUniform[0] = color_.r / 255.0f;
        queued_.colorUniform[1] = color_.g / 255.0f;
        queued_.colorUniform[2] = color_.b / 255.0f;
        queued_.colorUniform[3] = 1.0f;
    }
    sink->queueQuads(&queued_);
}

}  // namespace eng
