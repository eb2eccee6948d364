/*
 * Hands out rectangles from a fixed area by splitting free leaves of a tree, and joins the pieces
 * again on removal. AddRect searches with Find and cuts with Split; RemoveRect frees the leaf and
 * lets Merge undo splits upwards. Each change ends in RefreshFreeHeights, because Find skips
 * subtrees by the sizes stored there. The allocation map points straight at tree nodes, so a node
 * still allocated must not be moved or freed.
 */
#include "text/RectFiller.h"

#include <algorithm>

namespace {

bool IsFreeLeaf(const RectFiller::Node* node) {
    return node && !node->taken && node->childCount == 0;
}

}  // namespace

// Negative sizes become 0, so nothing fits. Ids restart at 1 here, so one from before Init may be
// issued again.
void RectFiller::Init(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    nextId_ = 0;
    Clear();
}

// Replacing the root frees the whole tree, so node pointers returned by AddRect are dead
// afterwards.
void RectFiller::Clear() {
    root_ = std::make_unique<Node>();
    root_->width = width_;
    root_->height = height_;
    root_->freeHeight = height_;
    root_->freeWidth = width_;
    allocations_.clear();
    usedArea_ = 0;
}

// The two limits may come from different leaves, so passing this test does not promise a fit; the
// leaf check decides.
bool RectFiller::Find(Node* node, int width, int height, Node** best) {
    // Subtrees without a free leaf that tall (or that wide) hold no candidate.
    if (!node || node->freeHeight < height || node->freeWidth < width) return false;
    if (node->childCount == 0) {
        if (node->taken || width > node->width || height > node->height) return false;
        if (!*best || node->height < (*best)->height) *best = node;
        return node->height == height;
    }
    for (int i = 0; i < node->childCount; ++i) {
        if (Find(node->children[i].get(), width, height, best)) return true;
    }
    return false;
}

void RectFiller::RefreshFreeHeights(Node* node) {
    // Climbs to the root using the children's stored sizes, which must already be right below the
    // starting node.
    for (; node; node = node->parent) {
        int tallest = 0, widest = 0;
        for (int i = 0; i < node->childCount; ++i) {
            tallest = std::max(tallest, node->children[i]->freeHeight);
            widest = std::max(widest, node->children[i]->freeWidth);
        }
        if (node->childCount == 0) {
            tallest = node->taken ? 0 : node->height;
            widest = node->taken ? 0 : node->width;
        }
        node->freeHeight = tallest;
        node->freeWidth = widest;
    }
}

// Adding 30x20 to an empty 100x100 area leaves a free 100x80 strip at (0, 20) and a free 70x20
// piece at (30, 0), with the allocation as third child at (0, 0).
RectFiller::Node* RectFiller::Split(Node* node, int width, int height) {
    node->taken = true;
    node->freeHeight = 0;
    auto addChild = [node](int x, int y, int w, int h, bool taken) {
        auto child = std::make_unique<Node>();
        child->x = x, child->y = y, child->width = w, child->height = h;
        child->taken = taken;
        child->freeHeight = taken ? 0 : h;
        child->freeWidth = taken ? 0 : w;
        child->parent = node;
        Node* raw = child.get();
        node->children[node->childCount++] = std::move(child);
        return raw;
    };
    if (height < node->height) addChild(node->x, node->y + height, node->width, node->height - height, false);
    if (width < node->width) addChild(node->x + width, node->y, node->width - width, height, false);
    Node* allocated = node;
    // On an exact fit there are no children and the node itself is the allocation.
    if (node->childCount > 0) allocated = addChild(node->x, node->y, width, height, true);
    RefreshFreeHeights(node);
    return allocated;
}

std::pair<uint64_t, RectFiller::Node*> RectFiller::AddRect(int width, int height) {
    // Counting before use keeps 0 free to mean failure.
    ++nextId_;
    if (width < 1 || height < 1 || !root_) return {0, nullptr};
    Node* found = nullptr;
    Find(root_.get(), width, height, &found);
    if (!found) return {0, nullptr};
    Node* allocated = Split(found, width, height);
    // Widened before multiplying, so large sizes do not overflow int.
    usedArea_ += static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    allocations_[nextId_] = allocated;
    return {nextId_, allocated};
}

bool RectFiller::GetRect(uint64_t id, int& x, int& y, int& width, int& height) const {
    auto found = allocations_.find(id);
    if (found == allocations_.end()) return false;
    const Node* node = found->second;
    x = node->x, y = node->y, width = node->width, height = node->height;
    return true;
}

bool RectFiller::RemoveRect(uint64_t id) {
    auto found = allocations_.find(id);
    if (found == allocations_.end()) return false;
    Node* node = found->second;
    allocations_.erase(found);
    usedArea_ -= static_cast<uint64_t>(node->width) * static_cast<uint64_t>(node->height);
    node->taken = false;
    RefreshFreeHeights(node);
    // An allocation filling the whole area is the root and has no parent, so Merge has nothing to
    // do.
    Merge(node->parent);
    return true;
}

// In the 100x100 example, removing the 30x20 piece joins it with the 70x20 one into 100x20, then
// with the strip below into 100x80 plus 20 rows, the full area.
void RectFiller::Merge(Node* parent) {
    while (parent) {
        bool joined = true;
        while (joined && parent->childCount > 1) {
            joined = false;
            for (int i = 0; i < parent->childCount && !joined; ++i) {
                for (int j = 0; j < parent->childCount && !joined; ++j) {
                    Node* a = parent->children[i].get();
                    Node* b = parent->children[j].get();
                    // Pairs are tried in both orders, so testing b to the right of or below a is
                    // enough. Only free leaves are joined, so allocated nodes keep their address
                    // and size.
                    if (i == j || !IsFreeLeaf(a) || !IsFreeLeaf(b)) continue;
                    if (a->y == b->y && a->height == b->height && a->x + a->width == b->x) {
                        a->width += b->width;
                    } else if (a->x == b->x && a->width == b->width && a->y + a->height == b->y) {
                        a->height += b->height;
                    } else {
                        continue;
                    }
                    a->freeHeight = a->height;
                    a->freeWidth = a->width;
                    // b goes; the later children move down one place.
                    for (int k = j; k + 1 < parent->childCount; ++k) parent->children[k] = std::move(parent->children[k + 1]);
                    parent->children[--parent->childCount].reset();
                    joined = true;
                }
            }
        }
        // A parent that stays split counts as taken, so nothing above it can join; only the free
        // sizes are carried up.
        if (parent->childCount != 1 || !IsFreeLeaf(parent->children[0].get())) {
            RefreshFreeHeights(parent);
            return;
        }
        // One free child covering it: the parent is a free leaf again.
        parent->children[0].reset();
        parent->childCount = 0;
        // Lets the next round see this node as a free leaf among its siblings.
        parent->taken = false;
        RefreshFreeHeights(parent);
        parent = parent->parent;
    }
}
