/*
 * Finds a walkable route over a private copy of a cell grid and keeps the outcome as parent links
 * inside the node array. FindWay checks both cells, stamps the start node and hands over to
 * Search, which expands cells through the open_ heap until it sees the goal or runs dry. Either
 * way end_ names the cell where the route stops, and the path readers start from there, so their
 * answers hold until the next FindWay, Init or Clear.
 */
#include "world/AStarFindPath.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

namespace {

constexpr int64_t kStraightCost = 10000;
constexpr int64_t kDiagonalCost = 14142;
constexpr int64_t kTurnCost = 15000;
constexpr int64_t kHeuristicScale = 10000;

std::atomic<bool> g_startInBlockAllowed{false};

// Direction code of a step: 1 2 3 / 4 0 6 / 7 8 9 by (dx, dy), dx the row of the table.
inline int8_t DirectionCode(int32_t dx, int32_t dy) {
    // The centre would compute to 5, so it is forced to 0, the code a start node carries. (-1, -1)
    // gives 1 and (1, 0) gives 8; the largest, 9, fits the four bits of kDirMask.
    return dx == 0 && dy == 0 ? 0 : static_cast<int8_t>((dx + 1) * 3 + (dy + 1) + 1);
}

inline int64_t SquaredDistance(const AStar::Point& a, const AStar::Point& b) {
    int64_t dx = a.x - b.x;
    int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

AStarFindPath::AStarFindPath() = default;
AStarFindPath::~AStarFindPath() = default;

void AStarFindPath::SetStartInBlockAllowed(bool allowed) { g_startInBlockAllowed.store(allowed); }
bool AStarFindPath::IsStartInBlockAllowed() { return g_startInBlockAllowed.load(); }

bool AStarFindPath::Init(const uint8_t* data, int32_t columns, int32_t rows, size_t length) {
    Clear();
    if (data == nullptr || columns <= 0 || rows <= 0) return false;
    // Widened before multiplying, so large sizes cannot overflow ahead of the range check.
    const int64_t cells = static_cast<int64_t>(columns) * rows;
    if (cells > INT32_MAX || length < static_cast<uint64_t>(cells)) return false;
    std::unique_ptr<uint8_t[]> grid(new (std::nothrow) uint8_t[cells]);
    std::unique_ptr<Node[]> nodes(new (std::nothrow) Node[cells]);
    if (!grid || !nodes) return false;
    std::copy(data, data + cells, grid.get());
    // Stamp 0 is never a running search's stamp, so Touch resets each node on its first use.
    for (int64_t i = 0; i < cells; ++i) nodes[i].meta = 0;
    grid_ = std::move(grid);
    nodes_ = std::move(nodes);
    columns_ = columns;
    rows_ = rows;
    return true;
}

void AStarFindPath::Clear() {
    grid_.reset();
    nodes_.reset();
    columns_ = 0;
    rows_ = 0;
    open_.Clear();
    stamp_ = 0;
    // Raised, not reset, so a version remembered from an earlier grid cannot match a later one.
    ++gridVersion_;
    start_ = -1;
    end_ = -1;
    lastFailed_ = false;
    stats_ = SearchStats{};
}

uint8_t AStarFindPath::GetZoneInfo(int32_t x, int32_t y) const {
    if (!grid_ || !Inside(x, y)) return kBlocked;
    return grid_[IndexOf(x, y)];
}

bool AStarFindPath::SetZoneInfo(int32_t x, int32_t y, int32_t mask, bool set) {
    if (!grid_ || !Inside(x, y) || mask < 0 || mask > 7) return false;
    uint8_t& cell = grid_[IndexOf(x, y)];
    cell = set ? static_cast<uint8_t>(cell | mask) : static_cast<uint8_t>(cell & ~mask);
    // An accepted call retires the remembered failure even when it leaves the byte as it was.
    ++gridVersion_;
    return true;
}

void AStarFindPath::BeginSearch() {
    // Stamps replace clearing every node before each search.
    if (++stamp_ > kLastStamp) {
        // The stamp has 27 bits. After 134,217,727 searches it restarts at 1, and nodes holding an
        // equal old stamp would pass as current if they were not wiped.
        const int64_t cells = static_cast<int64_t>(columns_) * rows_;
        for (int64_t i = 0; i < cells; ++i) nodes_[i].meta = 0;
        stamp_ = 1;
    }
    open_.Clear();
}

bool AStarFindPath::FindWay(const AStar::Point& start, const AStar::Point& end) {
    const bool allowed = IsStartInBlockAllowed();
    // The failed search's nodes, start_ and end_ are still in place here, so the path readers keep
    // returning its partial route.
    if (lastFailed_ && start == failedStart_ && end == failedEnd_ && gridVersion_ == failedVersion_ &&
        allowed == failedAllowed_) {
        stats_ = SearchStats{0, 0, true};
        return false;
    }
    lastFailed_ = false;
    stats_ = SearchStats{};
    start_ = -1;
    end_ = -1;
    if (!grid_ || !Inside(start.x, start.y) || !Inside(end.x, end.y)) return false;

    BeginSearch();
    const int32_t startIndex = IndexOf(start.x, start.y);
    const int32_t goalIndex = IndexOf(end.x, end.y);
    start_ = startIndex;
    // A search refused below leaves a route of one cell, because Touch gives the start parent -1.
    end_ = startIndex;
    Touch(startIndex);
    if (BlockedAt(start.x, start.y) && !allowed) return false;
    if (BlockedAt(end.x, end.y) || startIndex == goalIndex) return false;

    if (Search(startIndex, goalIndex)) return true;
    lastFailed_ = true;
    failedStart_ = start;
    failedEnd_ = end;
    failedVersion_ = gridVersion_;
    failedAllowed_ = allowed;
    return false;
}

bool AStarFindPath::Search(int32_t startIndex, int32_t goalIndex) {
    const AStar::Point goal = PointOf(goalIndex);
    const uint8_t* grid = grid_.get();
    int32_t current = startIndex;
    AStar::Point at = PointOf(startIndex);
    for (;;) {
        Node& node = nodes_[current];
        node.meta |= kClosed;
        ++stats_.expansions;
        const int64_t g0 = node.g;
        const int8_t dir0 = DirOf(node);
        const int32_t x0 = std::max(at.x - 1, 0), x1 = std::min(at.x + 1, columns_ - 1);
        const int32_t y0 = std::max(at.y - 1, 0), y1 = std::min(at.y + 1, rows_ - 1);
        for (int32_t nx = x0; nx <= x1; ++nx) {
            const int32_t column = nx * rows_;
            for (int32_t ny = y0; ny <= y1; ++ny) {
                const int32_t index = column + ny;
                if (grid[index] & kBlocked) continue;
                Node& next = Touch(index);
                // The 3 x 3 window includes the current cell itself, which drops out here as
                // closed.
                if (next.meta & kClosed) continue;
                const int32_t dx = nx - at.x, dy = ny - at.y;
                const bool diagonal = dx != 0 && dy != 0;
                const int8_t dir = DirectionCode(dx, dy);
                int64_t g = g0 + (diagonal ? kDiagonalCost : kStraightCost);
                // The start has direction 0, so its first step always pays for a turn: 25,000 when
                // straight, 29,142 when diagonal.
                if (dir != dir0) g += kTurnCost;
                if (index == goalIndex) {
                    // The last step needs no free corner.
                    next.parent = current;
                    next.meta = (next.meta & ~kDirMask) | static_cast<uint32_t>(dir);
                    next.g = g;
                    end_ = goalIndex;
                    return true;
                }
                // A diagonal step needs both cells beside it free: from (3, 3) to (4, 4) these are
                // (4, 3) and (3, 4).
                if (diagonal && ((grid[column + at.y] & kBlocked) || (grid[IndexOf(at.x, ny)] & kBlocked))) continue;
                // A g of 0 means not reached yet, since a real step costs at least 10,000. At
                // equal cost the earlier parent stays.
                if (next.g != 0 && g >= next.g) continue;
                next.parent = current;
                next.meta = (next.meta & ~kDirMask) | static_cast<uint32_t>(dir);
                next.g = g;
                const int64_t h = static_cast<int64_t>(std::abs(goal.x - nx) + std::abs(goal.y - ny)) * kHeuristicScale;
                // A cell reached more cheaply is pushed again and its old entry stays in the heap.
                // The new f is smaller, so it pops first, and the old entry is later dropped as
                // closed.
                open_.Push(OpenItem{nx, ny, g + h});
                ++stats_.pushes;
            }
        }
        int32_t popped = -1;
        while (!open_.Empty()) {
            const OpenItem item = open_.PopFront();
            const int32_t index = IndexOf(item.x, item.y);
            if (!(nodes_[index].meta & kClosed)) {
                popped = index;
                at = AStar::Point{item.x, item.y};
                break;
            }
        }
        if (popped < 0) {
            // The last closed cell still links back to the start, so a failed search leaves a
            // readable partial route.
            end_ = current;
            return false;
        }
        current = popped;
    }
}

void AStarFindPath::GenerateInflexPoint(std::vector<AStar::Point>& points, float stopDistance) const {
    points.clear();
    if (end_ < 0) return;
    int32_t node = end_;
    const AStar::Point end = PointOf(end_);
    if (stopDistance > 0.001f) {
        // Compared squared: a node counts as within reach at exactly stopDistance.
        const double reach = static_cast<double>(stopDistance) * stopDistance;
        // Straight-line distance decides here, however long the route is.
        if (static_cast<double>(SquaredDistance(PointOf(start_), end)) <= reach) {
            points.push_back(PointOf(start_));
            points.push_back(PointOf(start_));
            return;
        }
        // Stops at the first cell out of reach and keeps the one before it. On a straight route to
        // (10, 5) with stopDistance 2, (8, 5) at squared distance 4 stays and becomes the first
        // point.
        for (int32_t parent = nodes_[node].parent;
             parent >= 0 && static_cast<double>(SquaredDistance(PointOf(parent), end)) <= reach;
             parent = nodes_[node].parent) {
            node = parent;
        }
    }
    points.push_back(PointOf(node));
    int8_t lastDir = DirOf(nodes_[node]);
    for (int32_t at = nodes_[node].parent; at >= 0; at = nodes_[at].parent) {
        // For the route (0, 0), (1, 0), (2, 0), (2, 1) the codes are 0, 8, 8, 6, so (2, 1), (2, 0)
        // and (0, 0) are written. The start's 0 differs from every step code, so it is always
        // included.
        if (DirOf(nodes_[at]) != lastDir) {
            points.push_back(PointOf(at));
            lastDir = DirOf(nodes_[at]);
        }
    }
}

void AStarFindPath::GetPathCells(std::vector<AStar::Point>& cells) const {
    cells.clear();
    for (int32_t at = end_; at >= 0; at = nodes_[at].parent) cells.push_back(PointOf(at));
}

bool AStarFindPath::GetReachedEnd(AStar::Point& end) const {
    if (end_ < 0) return false;
    end = PointOf(end_);
    return true;
}
