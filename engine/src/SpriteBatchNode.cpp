/*
 * Draws a tree of sprites as one queued command with a single texture, program and blend mode.
 * Each visit walks the visible sprites, multiplies their transforms down the tree and appends one
 * transformed quad per sprite to a shared buffer, whose order is the drawing order. The batch's
 * own texture is used for all quads, so the sprites' rects must refer to that texture; a texture
 * or program set on a sprite has no effect here.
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
    // Only a starting size, as the buffer grows when needed. The lower bound of 1 keeps a negative
    // capacity from turning into a huge size_t.
    batch->quads_.reserve(static_cast<size_t>(std::max(capacity, 1)));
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

void SpriteBatchNode::addChild(Node* child, int z, int tag) {
    // Anything but a Sprite, null included, is silently ignored, because collect can only take
    // quads from sprites.
    if (!dynamic_cast<Sprite*>(child)) return;
    Node::addChild(child, z, tag);
}

void SpriteBatchNode::collect(Node* node, const Mat4& parentTransform) {
    auto* sprite = dynamic_cast<Sprite*>(node);
    // Returning here also hides all descendants of an invisible sprite.
    if (!sprite || !sprite->isVisible()) return;
    const Mat4 transform = parentTransform * sprite->nodeToParentTransform();
    const std::vector<Node*>& children = sprite->getChildren();
    size_t i = 0;
    // Children with negative z go behind their parent: z values -1, 0, 2 give the order -1,
    // parent, 0, 2. The loop stops at the first z of 0 or more, so it relies on the children being
    // in z order.
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) collect(children[i], transform);
    quads_.emplace_back();
    sprite->transformQuad(transform, &quads_.back());
    for (; i < children.size(); ++i) collect(children[i], transform);
}

void SpriteBatchNode::visit(const Mat4& parentTransform) {
    if (!isVisible()) return;
    RenderSink* sink = RenderSink::current();
    if (!program_) {
        program_ = ShaderCache::shared().programForKey(kShaderPositionTextureColorNMVP);
        if (program_) program_->retain();
    }
    const Mat4 transform = parentTransform * nodeToParentTransform();
    quads_.clear();
    for (Node* child : children_) collect(child, transform);
    if (!sink || !texture_ || !program_ || quads_.empty()) return;
    // Taken only once collecting is done, because growth of quads_ moves its storage. The pointer
    // holds until the next visit refills the buffer.
    queued_.quads = quads_.data();
    queued_.quadCount = static_cast<int>(quads_.size());
    queued_.texture = texture_;
    queued_.program = program_;
    queued_.blend = blend_;
    sink->queueQuads(&queued_);
}

}  // namespace eng
