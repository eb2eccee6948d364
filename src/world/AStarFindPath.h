#pragma once
// A* on a map's walk grid (the zone grid: one flag byte per cell, stored
// column by column). Coordinates are cell indices, x the column and y the row.
// Costs are 10,000 per straight step and 14,142 per diagonal one, plus 15,000
// whenever the direction changes; the heuristic is Manhattan distance × 10,000.
// The goal is taken as soon as it is seen, so routes are good, not optimal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/AStarHeap.h"

namespace AStar {
struct Point {
    int32_t x;
    int32_t y;
    bool operator==(const Point&) const = default;
};
}  // namespace AStar

class AStarFindPath {
public:
    // Zone flag bits.
    static constexpr uint8_t kBlocked = 1;
    static constexpr uint8_t kSafeArea = 4;
    static constexpr uint8_t kShadowArea = 8;

    // One open-list entry.
    struct OpenItem {
        int32_t x;
        int32_t y;
        int64_t f;
    };
    // What the last FindWay did, for tests and benchmarks.
    struct SearchStats {
        uint32_t expansions = 0;  // nodes closed
        uint32_t pushes = 0;      // open-list entries made
        bool repeated = false;    // answered from the remembered failure
    };

    AStarFindPath();
    ~AStarFindPath();
    AStarFindPath(const AStarFindPath&) = delete;
    AStarFindPath& operator=(const AStarFindPath&) = delete;

    // Replaces the grid with columns × rows flag bytes from data (column-major).
    // False, leaving no grid, when a size is ≤ 0, length < columns × rows, the
    // cell count does not fit 31 bits, or memory runs out.
    bool Init(const uint8_t* data, int32_t columns, int32_t rows, size_t length);
    // Frees the grid; every cell then reads as blocked.
    void Clear();
    bool HasGrid() const { return grid_ != nullptr; }
    int32_t Columns() const { return columns_; }
    int32_t Rows() const { return rows_; }

    // The cell's flag byte; 1 (blocked) outside the grid or without one.
    uint8_t GetZoneInfo(int32_t x, int32_t y) const;
    // Sets or clears the bits of mask (at most 7) in the cell; false outside
    // the grid, without one, or for a larger mask.
    bool SetZoneInfo(int32_t x, int32_t y, int32_t mask, bool set);

    // Searches from start to end; true when a path was found. Fails when
    // start equals end, when end is blocked, and when start is blocked unless
    // SetStartInBlockAllowed(true). A failed search repeated on an unchanged
    // grid is answered at once.
    bool FindWay(const AStar::Point& start, const AStar::Point& end);
    // The turning points of the last search's path, goal end first: the end
    // cell, then every cell whose step direction differs from the last one
    // written, ending with the start. With stopDistance (cells) above 0.001 the
    // path first drops the cells within stopDistance of the end (the start is
    // written twice when the end itself is that close). Empty before a search.
    void GenerateInflexPoint(std::vector<AStar::Point>& points, float stopDistance) const;
    // Every cell of the last search's path, goal end first.
    void GetPathCells(std::vector<AStar::Point>& cells) const;
    // Where the last search ended: the goal, the last expanded cell of a
    // search that ran dry, or the start of one refused at once. False before a search.
    bool GetReachedEnd(AStar::Point& end) const;
    const SearchStats& LastSearchStats() const { return stats_; }

    // The engine-wide switch that lets searches start inside blocked cells (default off).
    static void SetStartInBlockAllowed(bool allowed);
    static bool IsStartInBlockAllowed();

private:
    // 16 bytes, so a 1024 x 1024 grid's nodes take 16 MiB. meta holds the
    // search stamp (bits 5 and up), the closed flag (bit 4) and the direction
    // code of the step that reached the node (bits 0-3). The heuristic is not
    // stored: it is a function of the cell and recomputed when needed.
    struct Node {
        int64_t g;
        int32_t parent;  // cell index, -1 for none
        uint32_t meta;
    };
    static constexpr uint32_t kClosed = 16;
    static constexpr uint32_t kDirMask = 15;
    static constexpr uint32_t kStampShift = 5;
    static constexpr uint32_t kLastStamp = (1u << (32 - kStampShift)) - 1;

    int32_t IndexOf(int32_t x, int32_t y) const { return x * rows_ + y; }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < columns_ && y < rows_; }
    bool BlockedAt(int32_t x, int32_t y) const { return (grid_[IndexOf(x, y)] & kBlocked) != 0; }
    // The node of a cell, reset first if an earlier search left it.
    Node& Touch(int32_t index) {
        Node& node = nodes_[index];
        if ((node.meta >> kStampShift) != stamp_) node = Node{0, -1, stamp_ << kStampShift};
        return node;
    }
    static int8_t DirOf(const Node& node) { return static_cast<int8_t>(node.meta & kDirMask); }
    void BeginSearch();
    bool Search(int32_t start, int32_t goal);
    AStar::Point PointOf(int32_t index) const { return {index / rows_, index % rows_}; }

    std::unique_ptr<uint8_t[]> grid_;
    std::unique_ptr<Node[]> nodes_;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    Heap<OpenItem> open_;
    uint32_t stamp_ = 0;
    uint64_t gridVersion_ = 0;

    int32_t start_ = -1;
    int32_t end_ = -1;  // the reached end, -1 before a search
    SearchStats stats_;
    // The last search, when it failed by running dry.
    bool lastFailed_ = false;
    AStar::Point failedStart_{};
    AStar::Point failedEnd_{};
    uint64_t failedVersion_ = 0;
    bool failedAllowed_ = false;
};
