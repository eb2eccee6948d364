// Path finding on seeded random grids (256² and 1024², 20 % and 35 % of the
// cells blocked, 1,000 pairs of free cells), against
//  (a) a textbook binary-heap A* with the same rules (heap tie rules,
//      neighbour order, turn cost, goal on first sight) that clears every
//      node before each search: it must give the same paths and expansions;
//  (b) Boost.Graph's astar_search on the same 8-neighbour grid with the
//      corner rule and 10,000 / 14,142 weights but no turn cost, with the
//      admissible octile heuristic, so its path cost is the optimum.
// Reachable pairs, first searches of unreachable pairs, and repeats of an
// unreachable search on the unchanged grid are reported separately.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>

#include "world/AStarFindPath.h"

namespace {

using AStar::Point;

// Builds each seeded grid once, sorts its pairs of free cells by whether AStarFindPath joins them,
// then times three searches on the same pairs. GetScenario does the untimed work: it caches the
// grid, the pairs and the Boost graph, and compares TextbookAStar with AStarFindPath. RunPairs,
// RunFirsts and RunRepeats drive OursSearch, TextbookSearch or BoostSearch, which share one
// signature and add to the caller's counters. A cell is numbered x * rows + y in the grid, the
// textbook nodes and the Boost vertices alike.
constexpr int kPairs = 1000;

// ---- the textbook search ----

class TextbookAStar {
public:
    // Keeps a reference to the grid, which must outlive this object and keep its size: nodes_ gets
    // one node per cell here and is not resized later.
    TextbookAStar(const std::vector<uint8_t>& grid, int columns, int rows)
        : grid_(grid), columns_(columns), rows_(rows), nodes_(grid.size()) {}

    // Closes the current cell, improves and pushes its open neighbours, then pops the next open
    // cell. Returns true once the goal is seen as a neighbour, before it would be popped. A
    // blocked end or equal ends return false with expansions at 0. If the heap runs dry, end_ is
    // the last expanded cell, and Path() leads back from there.
    bool FindWay(Point start, Point goal) {
        expansions = 0;
        // Zero in g or h means not computed yet and parent -1 means no predecessor, so values left
        // by an earlier search would be taken for results of this one. The price is work on every
        // cell, however short the path.
        std::fill(nodes_.begin(), nodes_.end(), Node{});
        heap_.clear();
        const int startIndex = start.x * rows_ + start.y, goalIndex = goal.x * rows_ + goal.y;
        if (Blocked(startIndex) || Blocked(goalIndex) || startIndex == goalIndex) return false;
        int current = startIndex;
        end_ = startIndex;
        start_ = startIndex;
        for (;;) {
            // This reference stays valid through both loops because Push grows heap_, not nodes_.
            Node& c = nodes_[current];
            c.closed = true;
            ++expansions;
            const int cx = current / rows_, cy = current % rows_;
            // Clamping keeps neighbours inside the grid: at cx = 0 the loop covers columns 0 and
            // 1. The current cell is in range too, but it is closed by now and gets skipped.
            for (int nx = std::max(cx - 1, 0); nx <= std::min(cx + 1, columns_ - 1); ++nx) {
                for (int ny = std::max(cy - 1, 0); ny <= std::min(cy + 1, rows_ - 1); ++ny) {
                    const int index = nx * rows_ + ny;
                    if (Blocked(index) || nodes_[index].closed) continue;
                    const int dx = nx - cx, dy = ny - cy;
                    const bool diagonal = dx != 0 && dy != 0;
                    // Steps are numbered from 1, which leaves 0 for the start node, where no step
                    // led. dx = 1, dy = 0 gives 2 * 3 + 1 + 1 = 8.
                    const int8_t dir = static_cast<int8_t>((dx + 1) * 3 + (dy + 1) + 1);
                    // A change of direction adds 15,000. The start's dir 0 matches no step, so the
                    // first step pays it too: one straight step gives g = 25,000, a second in the
                    // same direction 35,000.
                    int64_t g = c.g + (diagonal ? 14142 : 10000) + (dir != c.dir ? 15000 : 0);
                    Node& n = nodes_[index];
                    // The goal test comes before the corner rule and the cost comparison. The last
                    // step may therefore be a diagonal past a blocked corner, and the first cell
                    // to see the goal becomes its parent even if another would be cheaper.
                    if (index == goalIndex) {
                        n.parent = current;
                        n.dir = dir;
                        end_ = goalIndex;
                        return true;
                    }
                    // Both cells beside a diagonal must be free: a step from (2, 2) to (3, 3)
                    // needs (3, 2) and (2, 3) open.
                    if (diagonal && (Blocked(nx * rows_ + cy) || Blocked(cx * rows_ + ny))) continue;
                    // g = 0 can stand for an unreached cell because any step adds at least 10,000.
                    // On equal cost the earlier parent stays.
                    if (n.g != 0 && g >= n.g) continue;
                    n.parent = current;
                    n.dir = dir;
                    n.g = g;
                    // h depends on the cell and the goal alone, so it is computed once per search.
                    // It counts straight steps and so overestimates diagonals: one diagonal costs
                    // 14,142 but is estimated at 20,000. The path found can thus be longer than
                    // the optimum.
                    if (n.h == 0) n.h = (std::abs(goal.x - nx) + std::abs(goal.y - ny)) * 10000;
                    // An improved cell is pushed a second time; its older entry stays in the heap
                    // with the higher f.
                    Push({index, g + n.h});
                }
            }
            int next = -1;
            // Of several entries for one cell, the one with the lowest f comes out first and leads
            // to its closing. The later ones find it closed and are dropped here.
            while (!heap_.empty()) {
                int index = Pop().index;
                if (!nodes_[index].closed) {
                    next = index;
                    break;
                }
            }
            if (next < 0) {
                end_ = current;
                return false;
            }
            current = next;
        }
    }

    // Goal end first, as the search's own path cells.
    std::vector<Point> Path() const {
        std::vector<Point> cells;
        // The walk ends at the start, whose parent stays -1 because it is closed before any
        // neighbour is looked at. With 256 rows, index 773 turns back into (3, 5).
        for (int at = end_; at >= 0; at = nodes_[at].parent) cells.push_back({at / rows_, at % rows_});
        return cells;
    }

    uint32_t expansions = 0;

private:
    // g, dir and parent describe the best way found so far and may change until closed is set.
    struct Node {
        int64_t g = 0;
        int32_t h = 0;
        int32_t parent = -1;
        int8_t dir = 0;
        bool closed = false;
    };
    struct Item {
        int index;
        int64_t f;
    };
    // Bit 0 alone blocks a cell; the other bits are ignored.
    bool Blocked(int index) const { return grid_[index] & 1; }
    // Moves a hole up from the end, shifting larger parents down, and writes the item once. The
    // strict comparison leaves a parent with equal f in place. The order of equal items decides
    // which cells are expanded, so changing it would upset the comparison with AStarFindPath.
    void Push(Item item) {
        size_t hole = heap_.size();
        heap_.push_back(item);
        while (hole > 0 && item.f < heap_[(hole - 1) / 2].f) {
            heap_[hole] = heap_[(hole - 1) / 2];
            hole = (hole - 1) / 2;
        }
        heap_[hole] = item;
    }
    // Needs a non-empty heap. A hole sinks from the root towards the smaller child until the
    // former last item fits. Of two equal children the left one moves up, and the item stays above
    // a child equal to it. When the heap held one item, nothing is left to write back.
    Item Pop() {
        Item top = heap_[0], moved = heap_.back();
        heap_.pop_back();
        size_t hole = 0;
        for (;;) {
            size_t child = 2 * hole + 1;
            if (child >= heap_.size()) break;
            if (child + 1 < heap_.size() && heap_[child + 1].f < heap_[child].f) ++child;
            if (!(heap_[child].f < moved.f)) break;
            heap_[hole] = heap_[child];
            hole = child;
        }
        if (!heap_.empty()) heap_[hole] = moved;
        return top;
    }

    const std::vector<uint8_t>& grid_;
    int columns_, rows_;
    std::vector<Node> nodes_;
    std::vector<Item> heap_;
    int start_ = -1, end_ = -1;
};

// ---- Boost.Graph ----

using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property,
                                                 boost::property<boost::edge_weight_t, int64_t>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// Thrown to leave astar_search at the goal; otherwise it would run until its queue is empty.
struct FoundGoal {};

class GoalVisitor : public boost::default_astar_visitor {
public:
    // Boost passes visitors by value, so the count is reached through a pointer and survives the
    // copies.
    GoalVisitor(Vertex goal, uint32_t* expansions) : goal_(goal), expansions_(expansions) {}
    // Runs when a vertex leaves the queue. The octile heuristic is consistent, so the distance is
    // final by then and stopping here yields the optimum. The goal itself is counted, which
    // TextbookAStar does not do.
    void examine_vertex(Vertex u, const Graph&) {
        ++*expansions_;
        if (u == goal_) throw FoundGoal{};
    }

private:
    Vertex goal_;
    uint32_t* expansions_;
};

class OctileHeuristic : public boost::astar_heuristic<Graph, int64_t> {
public:
    OctileHeuristic(int rows, Point goal) : rows_(rows), goal_(goal) {}
    int64_t operator()(Vertex v) const {
        int64_t dx = std::abs(static_cast<int>(v) / rows_ - goal_.x), dy = std::abs(static_cast<int>(v) % rows_ - goal_.y);
        // The shorter axis is covered by diagonals, the rest by straight steps. For dx = 3, dy = 5
        // this gives 50,000 + 12,426 = 62,426, the same as three diagonals and two straight steps.
        return 10000 * std::max(dx, dy) + 4142 * std::min(dx, dy);
    }

private:
    int rows_;
    Point goal_;
};

// Blocked cells remain as vertices without edges, so a vertex number is the cell index. The
// vectors are allocated once and shared by all searches, so two searches must not run at the same
// time.
struct BoostGrid {
    std::unique_ptr<Graph> graph;
    std::vector<Vertex> predecessor;
    std::vector<int64_t> distance, cost;
    std::vector<boost::default_color_type> color;
    int rows = 0;
    uint32_t expansions = 0;

    BoostGrid(const std::vector<uint8_t>& grid, int columns, int rowCount) : rows(rowCount) {
        std::vector<std::pair<size_t, size_t>> edges;
        std::vector<int64_t> weights;
        auto blocked = [&](int x, int y) { return grid[static_cast<size_t>(x) * rows + y] & 1; };
        for (int x = 0; x < columns; ++x) {
            for (int y = 0; y < rows; ++y) {
                if (blocked(x, y)) continue;
                for (int dx = -1; dx <= 1; ++dx) {
                    for (int dy = -1; dy <= 1; ++dy) {
                        int nx = x + dx, ny = y + dy;
                        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
                        if (blocked(nx, ny)) continue;
                        bool diagonal = dx != 0 && dy != 0;
                        // The corner rule is built into the edges, so it also holds for the step
                        // into the goal, unlike in TextbookAStar.
                        if (diagonal && (blocked(nx, y) || blocked(x, ny))) continue;
                        edges.push_back({static_cast<size_t>(x) * rows + y, static_cast<size_t>(nx) * rows + ny});
                        weights.push_back(diagonal ? 14142 : 10000);
                    }
                }
            }
        }
        // edges_are_sorted requires ascending source vertices. The loops provide that, since x *
        // rows + y grows with y inside x. The weights must stay in the same order as the edges.
        graph = std::make_unique<Graph>(boost::edges_are_sorted, edges.begin(), edges.end(), weights.begin(),
                                        grid.size());
        predecessor.resize(grid.size());
        distance.resize(grid.size());
        cost.resize(grid.size());
        color.resize(grid.size());
    }

    // The optimal path cost, or -1 when the goal is not reached.
    int64_t Search(Point start, Point goal) {
        expansions = 0;
        const Vertex s = static_cast<Vertex>(start.x * rows + start.y), t = static_cast<Vertex>(goal.x * rows + goal.y);
        try {
            // Initialises the maps for every vertex on each call, so nothing carries over between
            // searches. The rank map holds distance plus heuristic, the key of the queue.
            boost::astar_search(
                *graph, s, OctileHeuristic(rows, goal),
                boost::visitor(GoalVisitor(t, &expansions))
                    .predecessor_map(boost::make_iterator_property_map(predecessor.begin(), get(boost::vertex_index, *graph)))
                    .distance_map(boost::make_iterator_property_map(distance.begin(), get(boost::vertex_index, *graph)))
                    .rank_map(boost::make_iterator_property_map(cost.begin(), get(boost::vertex_index, *graph)))
                    .color_map(boost::make_iterator_property_map(color.begin(), get(boost::vertex_index, *graph))));
        } catch (const FoundGoal&) {
            return distance[t];
        }
        return -1;
    }
};

// ---- workloads ----

struct Scenario {
    int size = 0;
    int blockedPercent = 0;
    std::vector<uint8_t> grid;
    // The split follows the answer of AStarFindPath, not that of Boost.
    std::vector<std::pair<Point, Point>> reachable, unreachable;
    std::unique_ptr<BoostGrid> boost;
};

// The summed step cost of a path, without turn costs (what Boost minimises).
int64_t StepCost(const std::vector<Point>& cells) {
    int64_t total = 0;
    // Expects neighbouring cells in sequence, in either direction. An empty path or a single cell
    // costs 0.
    for (size_t i = 1; i < cells.size(); ++i) {
        bool diagonal = cells[i].x != cells[i - 1].x && cells[i].y != cells[i - 1].y;
        total += diagonal ? 14142 : 10000;
    }
    return total;
}

// Builds a scenario on first request and returns the cached one later, since the library may call
// a benchmark function several times while it settles the iteration count. Scenarios are held by
// pointer and keep their address until exit; TextbookAStar's grid reference and the Scenario* keys
// of the search functions rely on that.
Scenario& GetScenario(int size, int blockedPercent) {
    static std::map<std::pair<int, int>, std::unique_ptr<Scenario>> cache;
    auto& slot = cache[{size, blockedPercent}];
    if (slot) return *slot;
    slot = std::make_unique<Scenario>();
    Scenario& s = *slot;
    s.size = size;
    s.blockedPercent = blockedPercent;
    // The seed depends on both arguments, 25620 for size 256 and 20 %, so a scenario is repeatable
    // with the same standard library. Grid and pairs draw from one generator, so reordering the
    // draws changes both.
    std::mt19937 random(static_cast<unsigned>(size * 100 + blockedPercent));
    std::uniform_int_distribution<int> percent(0, 99), cell(0, size - 1);
    s.grid.resize(static_cast<size_t>(size) * size);
    for (uint8_t& c : s.grid) c = percent(random) < blockedPercent ? 1 : 0;
    AStarFindPath path;
    path.Init(s.grid.data(), size, size, s.grid.size());
    auto freeCell = [&] {
        for (;;) {
            Point p{cell(random), cell(random)};
            if ((s.grid[static_cast<size_t>(p.x) * size + p.y] & 1) == 0) return p;
        }
    };
    for (int i = 0; i < kPairs; ++i) {
        Point a = freeCell(), b = freeCell();
        // Equal ends go in neither list, as the textbook rules reject them without a search. The
        // two lists together can thus hold fewer than kPairs.
        if (a == b) continue;
        (path.FindWay(a, b) ? s.reachable : s.unreachable).push_back({a, b});
    }
    s.boost = std::make_unique<BoostGrid>(s.grid, size, size);

    // The textbook search must agree on every path and every expansion count.
    TextbookAStar textbook(s.grid, size, size);
    int mismatches = 0;
    int64_t ourCost = 0, optimalCost = 0;
    for (const auto& pair : s.reachable) {
        // Searched again because the sorting loop above kept no paths.
        path.FindWay(pair.first, pair.second);
        std::vector<Point> ours;
        path.GetPathCells(ours);
        textbook.FindWay(pair.first, pair.second);
        // Comparing cells and expansions also reveals a different choice between paths of equal
        // cost.
        if (textbook.Path() != ours || textbook.expansions != path.LastSearchStats().expansions) ++mismatches;
        ourCost += StepCost(ours);
        int64_t best = s.boost->Search(pair.first, pair.second);
        // Boost can return -1 for a pair listed as reachable, because entering the goal diagonally
        // past a blocked corner is not among its edges. Adding our own cost to both sums then
        // keeps the pair from distorting the ratio.
        optimalCost += best > 0 ? best : StepCost(ours);
    }
    std::printf("%4d² grid, %d %% blocked: %zu reachable, %zu unreachable pairs; textbook mismatches %d; "
                "step cost of our paths / Boost's optimum = %.4f\n",
                size, blockedPercent, s.reachable.size(), s.unreachable.size(), mismatches,
                static_cast<double>(ourCost) / static_cast<double>(optimalCost));
    return s;
}

// Runs each reachable pair once per iteration; counters: searches per second,
// expansions and (Boost) optimal cost per search.
template <class Search>
void RunPairs(benchmark::State& state, Search search) {
    // Fetched before the timed loop, so building the scenario is not measured.
    Scenario& s = GetScenario(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto& pairs = s.reachable;
    if (pairs.empty()) {
        state.SkipWithError("no such pairs");
        return;
    }
    uint64_t expansions = 0;
    int64_t cost = 0;
    for (auto _ : state) {
        for (const auto& pair : pairs) search(s, pair.first, pair.second, expansions, cost);
    }
    // One iteration runs all the pairs: 10 iterations over 900 pairs are 9,000 searches.
    const double searches = static_cast<double>(state.iterations() * pairs.size());
    state.counters["searches"] = benchmark::Counter(searches, benchmark::Counter::kIsRate);
    state.counters["expansions/search"] = static_cast<double>(expansions) / searches;
    // The cost stays 0 for OursSearch and TextbookSearch, which leave it untouched, so they show
    // no such counter.
    if (cost != 0) state.counters["cost/search"] = static_cast<double>(cost) / searches;
}

// One AStarFindPath per scenario lives on between calls, so whatever it keeps from one search is
// there for the next. RunRepeats depends on that.
void OursSearch(Scenario& s, Point a, Point b, uint64_t& expansions, int64_t& cost) {
    static std::map<Scenario*, std::unique_ptr<AStarFindPath>> paths;
    auto& path = paths[&s];
    if (!path) {
        path = std::make_unique<AStarFindPath>();
        path->Init(s.grid.data(), s.size, s.size, s.grid.size());
    }
    benchmark::DoNotOptimize(path->FindWay(a, b));
    expansions += path->LastSearchStats().expansions;
}

void TextbookSearch(Scenario& s, Point a, Point b, uint64_t& expansions, int64_t& cost) {
    static std::map<Scenario*, std::unique_ptr<TextbookAStar>> searches;
    auto& search = searches[&s];
    // Reuse saves the allocation alone, as FindWay clears the nodes on each call.
    if (!search) search = std::make_unique<TextbookAStar>(s.grid, s.size, s.size);
    benchmark::DoNotOptimize(search->FindWay(a, b));
    expansions += search->expansions;
}

void BoostSearch(Scenario& s, Point a, Point b, uint64_t& expansions, int64_t& cost) {
    int64_t found = s.boost->Search(a, b);
    // A result of -1 is left out of the cost, while its expansions still count.
    if (found > 0) cost += found;
    expansions += s.boost->expansions;
}

void BM_Reachable_AStarFindPath(benchmark::State& state) { RunPairs(state, OursSearch); }
void BM_Reachable_Textbook(benchmark::State& state) { RunPairs(state, TextbookSearch); }
void BM_Reachable_Boost(benchmark::State& state) { RunPairs(state, BoostSearch); }
// Each unreachable pair in turn, timed alone, after an untimed reachable
// search so that no search is a repeat of the one before.
template <class Search>
void RunFirsts(benchmark::State& state, Search search) {
    Scenario& s = GetScenario(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (s.unreachable.empty() || s.reachable.empty()) {
        state.SkipWithError("no unreachable pairs");
        return;
    }
    uint64_t expansions = 0, ignored = 0;
    int64_t cost = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto& other = s.reachable[next % s.reachable.size()];
        // Both lists are read at the same position before next advances, and each wraps at its own
        // length: with 7 unreachable pairs the eighth iteration takes pair 0 again.
        const auto& pair = s.unreachable[next++ % s.unreachable.size()];
        search(s, other.first, other.second, ignored, cost);
        auto begin = std::chrono::steady_clock::now();
        search(s, pair.first, pair.second, expansions, cost);
        auto end = std::chrono::steady_clock::now();
        // Takes effect through UseManualTime in RepeatGrids. Without it the library would report
        // its own clock, which includes the untimed search.
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    state.counters["expansions/search"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
}

void BM_UnreachableFirst_AStarFindPath(benchmark::State& state) { RunFirsts(state, OursSearch); }
void BM_UnreachableFirst_Textbook(benchmark::State& state) { RunFirsts(state, TextbookSearch); }
void BM_UnreachableFirst_Boost(benchmark::State& state) { RunFirsts(state, BoostSearch); }

// Each unreachable search is made once untimed, then repeated on the unchanged grid and timed.
template <class Search>
void RunRepeats(benchmark::State& state, Search search) {
    Scenario& s = GetScenario(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (s.unreachable.empty()) {
        state.SkipWithError("no unreachable pairs");
        return;
    }
    uint64_t expansions = 0, ignored = 0;
    int64_t cost = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto& pair = s.unreachable[next++ % s.unreachable.size()];
        // The expansions of this first search go to ignored, so the counter covers the repeat
        // alone.
        search(s, pair.first, pair.second, ignored, cost);
        auto begin = std::chrono::steady_clock::now();
        search(s, pair.first, pair.second, expansions, cost);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    state.counters["expansions/search"] = static_cast<double>(expansions) / static_cast<double>(state.iterations());
}

void BM_UnreachableRepeat_AStarFindPath(benchmark::State& state) { RunRepeats(state, OursSearch); }
void BM_UnreachableRepeat_Textbook(benchmark::State& state) { RunRepeats(state, TextbookSearch); }
void BM_UnreachableRepeat_Boost(benchmark::State& state) { RunRepeats(state, BoostSearch); }

void Grids(benchmark::internal::Benchmark* b) {
    for (int size : {256, 1024}) {
        // The order of the arguments must match state.range(0) for the size and state.range(1) for
        // the percentage.
        for (int blocked : {20, 35}) b->Args({size, blocked});
    }
    b->ArgNames({"size", "blocked%"})->Unit(benchmark::kMicrosecond);
}

// One iteration per unreachable pair would take minutes on the big grids; 20 is plenty.
void RepeatGrids(benchmark::internal::Benchmark* b) {
    Grids(b);
    b->UseManualTime()->Iterations(20);
}

// These three use Grids alone, so the library measures the time and picks the iteration count. The
// time shown is for one pass over all reachable pairs; the searches counter gives the rate per
// search.
BENCHMARK(BM_Reachable_AStarFindPath)->Apply(Grids);
BENCHMARK(BM_Reachable_Textbook)->Apply(Grids);
BENCHMARK(BM_Reachable_Boost)->Apply(Grids);
BENCHMARK(BM_UnreachableFirst_AStarFindPath)->Apply(RepeatGrids);
BENCHMARK(BM_UnreachableFirst_Textbook)->Apply(RepeatGrids);
BENCHMARK(BM_UnreachableFirst_Boost)->Apply(RepeatGrids);
BENCHMARK(BM_UnreachableRepeat_AStarFindPath)->Apply(RepeatGrids);
BENCHMARK(BM_UnreachableRepeat_Textbook)->Apply(RepeatGrids);
BENCHMARK(BM_UnreachableRepeat_Boost)->Apply(RepeatGrids);

}  // namespace

BENCHMARK_MAIN();
