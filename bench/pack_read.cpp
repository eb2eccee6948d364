// Resource packs: reading and writing 10,000 small entries through the database
// pack against raw prepared SQLite statements on the same rows; 2,000 blobs of
// 64 KiB through the database pack and the loose-file pack against dd's
// sequential bandwidth on the same disk; and the update check over 50,000 named
// entries against a bare select of the same rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "resource/MemTool.h"
#include "resource/RealPathInfo.h"
#include "resource/pack/PackFiles.h"
#include "resource/pack/RawFilePack.h"
#include "resource/pack/SqliteFilePack.h"
#include "resource/pack/VersionListFormat.h"

namespace {

namespace fs = std::filesystem;

// Entry counts and sizes that the loops, iteration counts and checks depend on. kSmallEntries sets
// how often each small path is visited. 2,000 blobs of 65,536 bytes make 131,072,000 bytes a pass,
// and the dd commands repeat those two numbers as literals. kListEntries must stay divisible by
// 10, since one listed entry in ten gets another version.
constexpr int kSmallEntries = 10000;
constexpr size_t kSmallSize = 200;
constexpr int kBlobEntries = 2000;
constexpr size_t kBlobSize = 64 << 10;
constexpr int kListEntries = 50000;

// One directory for the whole run, under $BENCH_DIR (default /tmp) so that the
// disk being measured can be chosen.
const std::string& BenchRoot() {
    // Never destroyed, so that the exit handler that removes it can still read it.
    static const std::string& root = *new std::string([] {
        // An empty BENCH_DIR counts as unset, so the directory then goes under /tmp.
        const char* base = std::getenv("BENCH_DIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bench_pack_XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable, null-terminated copy.
        // The vector built from the string has no terminator until one is pushed.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        return std::string(made ? made : "");
    }());
    // A static initializer registers the exit handler just once, however often BenchRoot() is
    // called. The handler's own call to BenchRoot() finds both statics already set and simply gets
    // the path.
    static const bool cleanup = [] {
        return std::atexit([] {
            std::error_code ignored;
            fs::remove_all(BenchRoot(), ignored);
        }) == 0;
    }();
    (void)cleanup;
    return root;
}

// The same dir and count give the same paths and therefore the same hashes. That is how a
// benchmark can rebuild the list on its own and still find entries stored elsewhere. Entry 42 of
// "/res/small" is "/res/small/entry_42.bin".
std::vector<RealPathInfo> MakePaths(const std::string& dir, int count) {
    std::vector<RealPathInfo> paths(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        MakeRealPathInfo(dir + "/entry_" + std::to_string(i) + ".bin", paths[size_t(i)]);
    return paths;
}

// Deterministic bytes that repeat every 256 positions, because 131 is odd. Seed 1 starts 7, 138,
// 13: the third is 2 * 131 + 7 = 269, cut to 13 by the mask. Each data set uses its own seed.
std::vector<unsigned char> Payload(size_t size, int seed) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + size_t(seed) * 7) & 0xff);
    return bytes;
}

// The database pack with the 10,000 small entries stored.
SqliteFilePack& SmallPack() {
    // Filled on the first call and never deleted, so the pack object lives until the process ends.
    // Callers ask for it before their timed loop, which keeps the 10,000 writes out of the
    // measurement.
    static SqliteFilePack* pack = [] {
        auto* made = new SqliteFilePack("small", BenchRoot());
        std::vector<unsigned char> bytes = Payload(kSmallSize, 1);
        for (const RealPathInfo& info : MakePaths("/res/small", kSmallEntries))
            made->WriteFile(info, bytes.data(), int(bytes.size()), 1, "");
        return made;
    }();
    return *pack;
}

// A plain connection to the same file, prepared statements only.
struct RawConnection {
    // Opened without SQLITE_OPEN_CREATE, so a missing file is an error and no empty database
    // appears in its place. A pack of the same name must have created the file and its tables
    // first.
    explicit RawConnection(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // With synchronous off SQLite does not wait for the disk on commit. That setting belongs
        // to this connection alone, so each RawConnection has to set it again.
        sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    }
    // Statements go before the connection: sqlite3_close refuses with SQLITE_BUSY while one is
    // still unfinalized. Finalizing a null statement does nothing, so a failed Prepare needs no
    // special case here.
    ~RawConnection() {
        for (sqlite3_stmt* statement : statements)
            sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    // The connection owns the statement and finalizes it in its destructor, so callers must not do
    // so themselves. The result is null if the SQL does not compile, for example when a table is
    // absent.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        statements.push_back(statement);
        return statement;
    }
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
};

// Parameters 1 to 3 are the hashes, so SQL used with this must name its three hash placeholders
// first. The cast keeps the 32 bits but makes large values negative: 0xFFFFFFFF is bound as -1.
// Reads and writes must use the same conversion for rows to match.
void BindHash(sqlite3_stmt* statement, const PathHashInfo& hash) {
    sqlite3_bind_int(statement, 1, int(hash.hash0));
    sqlite3_bind_int(statement, 2, int(hash.hash1));
    sqlite3_bind_int(statement, 3, int(hash.hash2));
}

void BM_PackReadSmall(benchmark::State& state) {
    SqliteFilePack& pack = SmallPack();
    static const std::vector<RealPathInfo> paths = MakePaths("/res/small", kSmallEntries);
    // The index wraps around the path list, so 40,000 iterations visit each of the 10,000 entries
    // four times, in the same order as the raw select.
    size_t i = 0, bytes = 0;
    for (auto _ : state) {
        ResLoadInfo info = pack.ReadFile(paths[i++ % paths.size()]);
        bytes += info.len;
        // Releasing the result is inside the timed loop, so its cost counts as part of a read.
        MemTool::FreeResLoadInfo(info);
    }
    // One comparison after the loop instead of a check per read: 40,000 reads of 200 bytes must
    // total 8,000,000. A short or missing entry changes the sum.
    if (bytes != state.iterations() * kSmallSize) state.SkipWithError("a read failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PackReadSmall)->Iterations(4 * kSmallEntries);

void BM_RawSelectSmallBaseline(benchmark::State& state) {
    // Called for its side effect: the database must exist and be filled before RawConnection opens
    // it.
    SmallPack();
    static const std::vector<RealPathInfo> paths = MakePaths("/res/small", kSmallEntries);
    RawConnection raw(SqlitePackDbPath(BenchRoot(), "small"));
    sqlite3_stmt* select =
        raw.Prepare("select content,data_len from file_source where hash0 = ? and hash1 = ? and hash2 = ?");
    std::vector<unsigned char> buffer;
    size_t i = 0, bytes = 0;
    for (auto _ : state) {
        BindHash(select, paths[i++ % paths.size()].hash);
        if (sqlite3_step(select) == SQLITE_ROW) {
            // The blob pointer belongs to SQLite and is valid only until the statement is stepped,
            // reset or finalized, so the bytes are copied out before the reset below. assign()
            // reuses the buffer's capacity, so after the first row of 200 bytes it need not
            // allocate again.
            const void* blob = sqlite3_column_blob(select, 0);
            size_t len = size_t(sqlite3_column_bytes(select, 0));
            buffer.assign(static_cast<const unsigned char*>(blob), static_cast<const unsigned char*>(blob) + len);
            bytes += len;
        }
        // A stepped statement must be reset before it can take new bindings; without this the next
        // BindHash would fail with SQLITE_MISUSE and the old hashes would stay.
        sqlite3_reset(select);
    }
    if (bytes != state.iterations() * kSmallSize) state.SkipWithError("a select failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawSelectSmallBaseline)->Iterations(4 * kSmallEntries);

void BM_PackWriteSmall(benchmark::State& state) {
    // BenchRoot() runs before this constructor finishes, so its exit handler is registered earlier
    // than the pack's destructor. Exit work runs in reverse order: the pack is destroyed first,
    // then the directory is removed.
    static SqliteFilePack pack("write", BenchRoot());
    static const std::vector<RealPathInfo> paths = MakePaths("/res/write", kSmallEntries);
    std::vector<unsigned char> bytes = Payload(kSmallSize, 2);
    size_t i = 0;
    for (auto _ : state)
        if (!pack.WriteFile(paths[i++ % paths.size()], bytes.data(), int(bytes.size()), 2, ""))
            state.SkipWithError("a write failed");
    state.SetItemsProcessed(state.iterations());
}
// One iteration per path, so a run writes each entry once rather than replacing it repeatedly.
BENCHMARK(BM_PackWriteSmall)->Iterations(kSmallEntries);

// The short-lived pack leaves a database with its tables behind, as RawConnection cannot create
// one. Its scope ends before the raw connection opens the same file.
void BM_RawReplaceSmallBaseline(benchmark::State& state) {
    { SqliteFilePack created("rawwrite", BenchRoot()); }
    static const std::vector<RealPathInfo> paths = MakePaths("/res/rawwrite", kSmallEntries);
    RawConnection raw(SqlitePackDbPath(BenchRoot(), "rawwrite"));
    // begin and commit are prepared too, so the loop never parses SQL. Each iteration is one
    // transaction covering both the content row and the info row.
    sqlite3_stmt* begin = raw.Prepare("begin");
    sqlite3_stmt* commit = raw.Prepare("commit");
    sqlite3_stmt* content =
        raw.Prepare("replace into file_source( hash0, hash1, hash2, content, data_len) values(?,?,?,?,?)");
    sqlite3_stmt* row = raw.Prepare(
        "replace into file_info( hash0, hash1, hash2, version, file_name, file_md5, data_type) values(?,?,?,?,?,?,?)");
    std::vector<unsigned char> bytes = Payload(kSmallSize, 3);
    size_t i = 0;
    for (auto _ : state) {
        const RealPathInfo& info = paths[i++ % paths.size()];
        sqlite3_step(begin);
        sqlite3_reset(begin);
        BindHash(content, info.hash);
        // SQLITE_STATIC makes SQLite keep the pointer without copying, so the bytes must stay
        // alive and unchanged until the step. The payload and the paths both outlive the loop.
        sqlite3_bind_blob(content, 4, bytes.data(), int(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int(content, 5, int(bytes.size()));
        bool ok = sqlite3_step(content) == SQLITE_DONE;
        sqlite3_reset(content);
        BindHash(row, info.hash);
        sqlite3_bind_int(row, 4, 2);
        sqlite3_bind_text(row, 5, info.path, -1, SQLITE_STATIC);
        sqlite3_bind_text(row, 6, "", 0, SQLITE_STATIC);
        sqlite3_bind_int(row, 7, 1);
        // The step stands to the left of && so that it runs even when an earlier one failed. The
        // commit below has the same order for a stronger reason: if it were skipped, the
        // transaction would stay open and the next begin would fail.
        ok = sqlite3_step(row) == SQLITE_DONE && ok;
        sqlite3_reset(row);
        ok = sqlite3_step(commit) == SQLITE_DONE && ok;
        sqlite3_reset(commit);
        if (!ok) state.SkipWithError("a replace failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawReplaceSmallBaseline)->Iterations(kSmallEntries);

// 2,000 x 64 KiB written, then read, through one pack.
template <typename Pack>
void BlobRoundTrip(benchmark::State& state, Pack& pack, const char* dir) {
    const std::vector<RealPathInfo> paths = MakePaths(dir, kBlobEntries);
    std::vector<unsigned char> bytes = Payload(kBlobSize, 4);
    // Argument 0 measures writing and 1 reading. The read run stores the files itself before the
    // loop, so it also works when selected alone.
    bool write = state.range(0) == 0;
    if (!write)
        for (const RealPathInfo& info : paths)
            pack.WriteFile(info, bytes.data(), int(bytes.size()), 1, "");
    // One iteration is a full pass over all 2,000 files. From the second write pass on, the same
    // paths are written again.
    for (auto _ : state) {
        for (const RealPathInfo& info : paths) {
            if (write) {
                if (!pack.WriteFile(info, bytes.data(), int(bytes.size()), 1, "")) state.SkipWithError("write");
            } else {
                ResLoadInfo info_out = pack.ReadFile(info);
                if (info_out.len != kBlobSize) state.SkipWithError("read");
                MemTool::FreeResLoadInfo(info_out);
            }
        }
    }
    // Two iterations count as 2 * 2,000 * 65,536 = 262,144,000 bytes, the same formula as in the
    // dd benchmark, so the rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlobEntries * int64_t(kBlobSize));
    state.SetLabel(write ? "write" : "read");
}

void BM_SqlitePackBlobs64K(benchmark::State& state) {
    static SqliteFilePack pack("blobs", BenchRoot());
    BlobRoundTrip(state, pack, "/res/blobs");
}
BENCHMARK(BM_SqlitePackBlobs64K)->Arg(0)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_RawPackBlobs64K(benchmark::State& state) {
    static RawFilePack pack("blobs", BenchRoot(), BenchRoot() + "/tmp");
    BlobRoundTrip(state, pack, "/res/loose");
}
BENCHMARK(BM_RawPackBlobs64K)->Arg(0)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// dd moving the same 2,000 x 64 KiB through the page cache of the same disk: the
// ceiling for both packs (neither syncs).
void BM_DdSequentialBaseline(benchmark::State& state) {
    const std::string file = BenchRoot() + "/dd.bin";
    const bool write = state.range(0) == 0;
    const std::string command = write ? "dd if=/dev/zero of=" + file + " bs=64k count=2000 2>/dev/null"
                                      : "dd if=" + file + " of=/dev/null bs=64k 2>/dev/null";
    // The read run needs a file to read, so it is written here, outside the timing and independent
    // of whether the write run took place.
    if (!write && std::system(("dd if=/dev/zero of=" + file + " bs=64k count=2000 2>/dev/null").c_str()) != 0)
        state.SkipWithError("dd failed");
    // Each iteration also pays for starting a shell and dd, a small fixed cost beside moving 131
    // MB.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("dd failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBlobEntries * int64_t(kBlobSize));
    state.SetLabel(write ? "write" : "read");
}
// Wall-clock time is essential here: dd works in a child process, whose CPU time would not appear
// in this process's thread time.
BENCHMARK(BM_DdSequentialBaseline)->Arg(0)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// A pack with 50,000 version rows and a named list of the same 50,000 files, one
// in ten of them at another version.
VersionFilePack& ListedPack() {
    // The order matters: a temporary pack creates the tables, the raw connection fills the rows,
    // the list file is written, and only then is the pack under test opened. The paths must
    // outlive the inserts, which bind their text without copying.
    static SqliteFilePack* pack = [] {
        const std::string root = BenchRoot();
        std::vector<RealPathInfo> paths = MakePaths("/res/listed", kListEntries);
        { SqliteFilePack create("listed", root); }
        RawConnection raw(SqlitePackDbPath(root, "listed"));
        // One transaction for all 50,000 rows; otherwise each replace would commit on its own and
        // the setup would be far slower.
        sqlite3_exec(raw.db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* row = raw.Prepare(
            "replace into file_info( hash0, hash1, hash2, version, file_name, file_md5, data_type) "
            "values(?,?,?,?,?,?,?)");
        for (const RealPathInfo& info : paths) {
            BindHash(row, info.hash);
            sqlite3_bind_int(row, 4, 1);
            sqlite3_bind_text(row, 5, info.path, -1, SQLITE_STATIC);
            sqlite3_bind_text(row, 6, "0123456789abcdef0123456789abcdef", 32, SQLITE_STATIC);
            sqlite3_bind_int(row, 7, 1);
            sqlite3_step(row);
            sqlite3_reset(row);
        }
        sqlite3_exec(raw.db, "commit", nullptr, nullptr, nullptr);

        // The list is a header, then all records, then all names in the same order. Zero filling
        // leaves the rest of each name slot null.
        std::vector<unsigned char> list(wvf::RequiredSize(kListEntries, true), 0);
        std::memcpy(list.data(), wvf::kMagic, sizeof wvf::kMagic);
        wvf::WriteU32(&list[wvf::kCountOffset], kListEntries);
        wvf::WriteU32(&list[wvf::kNamesOffset], 1);
        for (size_t i = 0; i < paths.size(); ++i) {
            unsigned char* record = &list[wvf::kHeaderSize + i * wvf::kRecordSize];
            wvf::WriteU32(record, paths[i].hash.hash0);
            wvf::WriteU32(record + 4, paths[i].hash.hash1);
            wvf::WriteU32(record + 8, paths[i].hash.hash2);
            // The rows above all have version 1, so entries 0, 10, 20 and so on differ: 5,000 of
            // 50,000, the number the update check must report.
            wvf::WriteU32(record + 12, i % 10 == 0 ? 2 : 1);
            std::strcpy(reinterpret_cast<char*>(&list[wvf::kHeaderSize + paths.size() * wvf::kRecordSize +
                                                      i * wvf::kNameSize]),
                        paths[i].path);
        }
        const std::string wvfPath = PackVersionListPath(root, "listed");
        fs::create_directories(fs::path(wvfPath).parent_path());
        FILE* out = std::fopen(wvfPath.c_str(), "wb");
        std::fwrite(list.data(), 1, list.size(), out);
        // Closing flushes the buffered tail, so the list is complete on disk before the pack is
        // constructed.
        std::fclose(out);
        return new SqliteFilePack("listed", root);
    }();
    return *pack;
}

void BM_CheckNeedUpdateFiles50k(benchmark::State& state) {
    VersionFilePack& pack = ListedPack();
    std::vector<RealPathInfo> out;
    for (auto _ : state) {
        // clear() keeps the capacity, so later iterations avoid growing the vector again, and the
        // final check sees the last iteration's results alone.
        out.clear();
        pack.CheckNeedUpdateFiles(out);
    }
    if (out.size() != kListEntries / 10) state.SkipWithError("unexpected count");
    // The rate counts entries examined, not the 5,000 returned, to match the rows of the select
    // baseline.
    state.SetItemsProcessed(state.iterations() * kListEntries);
}
BENCHMARK(BM_CheckNeedUpdateFiles50k)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SelectAllRowsBaseline50k(benchmark::State& state) {
    ListedPack();
    RawConnection raw(SqlitePackDbPath(BenchRoot(), "listed"));
    sqlite3_stmt* all =
        raw.Prepare("select hash0, hash1, hash2, version, file_name, file_md5, data_type from file_info");
    size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(all) == SQLITE_ROW) {
            // Columns are fetched through DoNotOptimize because their values are otherwise unused
            // and the work could be dropped.
            benchmark::DoNotOptimize(sqlite3_column_int(all, 0) + sqlite3_column_int(all, 1) +
                                     sqlite3_column_int(all, 2) + sqlite3_column_int(all, 3) +
                                     sqlite3_column_int(all, 6));
            benchmark::DoNotOptimize(sqlite3_column_text(all, 4));
            benchmark::DoNotOptimize(sqlite3_column_text(all, 5));
            ++rows;
        }
        // Rewinds the statement so the next iteration reads the table from its first row.
        sqlite3_reset(all);
    }
    if (rows != kListEntries) state.SkipWithError("unexpected count");
    state.SetItemsProcessed(state.iterations() * kListEntries);
}
BENCHMARK(BM_SelectAllRowsBaseline50k)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
