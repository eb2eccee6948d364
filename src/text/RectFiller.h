#pragma once
// Packs rectangles into a fixed area: a tree of rectangles where each
// allocation splits a free leaf into the allocated part, the rest to its right
// and the rest below it. Subtrees are pruned by their largest free height, and
// among fitting leaves the one of the smallest height wins (the lowest
// free rectangle), which keeps rows of equal-height glyphs together.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

class RectFiller {
public:
    struct Node {
        int x = 0, y = 0, width = 0, height = 0;
        int freeHeight = 0;  // the largest free height in this subtree
        int freeWidth = 0;   // the largest free width in this subtree
        bool taken = false;  // allocated, or split into children
        Node* parent = nullptr;
        std::unique_ptr<Node> children[3];
        int childCount = 0;
    };

    void Init(int width, int height);
    // {id, node}; id 0 and no node when it does not fit (the id is used up all the same).
    std::pair<uint64_t, Node*> AddRect(int width, int height);
    bool RemoveRect(uint64_t id);
    bool GetRect(uint64_t id, int& x, int& y, int& width, int& height) const;
    uint64_t UsedArea() const { return usedArea_; }
    uint64_t TotalArea() const { return static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_); }
    // Frees everything (the ids go on counting).
    void Clear();

private:
    // Sets *best to the lowest fitting free leaf under node; true once one of
    // exactly the height is found (none can be lower, and the first wins ties).
    bool Find(Node* node, int width, int height, Node** best);
    Node* Split(Node* node, int width, int height);
    static void RefreshFreeHeights(Node* node);
    void Merge(Node* parent);

    std::unique_ptr<Node> root_;
    int width_ = 0, height_ = 0;
    uint64_t nextId_ = 0;
    uint64_t usedArea_ = 0;
    std::unordered_map<uint64_t, Node*> allocations_;
};
