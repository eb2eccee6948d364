// Script packages: require of 500 packaged modules through the package loader
// against luaL_loadbuffer + lua_pcall of the same plain sources held in memory;
// and reading about 20 MB of packages (Init plus decoding every file) against
// zlib uncompress of the same streams plus a plain read of the files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "resource/DataDeflate.h"
#include "script/LuaHeaders.h"
#include "script/ScriptHost.h"
#include "script/package/PackageAnalyser.h"
#include "script/package/PackageWriter.h"

namespace fs = std::filesystem;

namespace {

constexpr int kModules = 500;

// The slashes here become dots in the Lua name list, and both must be changed together. Module 137
// is "bench/group7/module137" here and 'bench.group7.module137' in require.
std::string ModuleName(int i) {
    return "bench/group" + std::to_string(i % 10) + "/module" + std::to_string(i);
}

// A module of a few hundred bytes, like a small game script.
std::string ModuleSource(int i) {
    // The chunk returns its table, which is what require stores and what the plain baseline gets
    // as its single pcall result. For module 5, k3 is 15.
    std::string s = "local M = {}\n";
    s += "M.id = " + std::to_string(i) + "\n";
    s += "function M.describe(x) return string.format('module %d: %s', M.id, tostring(x)) end\n";
    s += "M.table = { ";
    for (int k = 0; k < 20; ++k)
        s += "k" + std::to_string(k) + " = " + std::to_string(i * k) + ", ";
    s += "}\nreturn M\n";
    return s;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be read as soon as this returns. Missing parent directories are made first.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Packs entries in memory with the default key. Callers do this before their timed loop, so the
// cost of building packages is not measured.
std::vector<unsigned char> Pack(const std::vector<package::PackageEntry>& entries) {
    std::vector<unsigned char> out;
    std::string error;
    package::WritePackage(entries, package::kDefaultKey, out, error);
    return out;
}

// A private temporary tree for one benchmark call. The process moves into an empty directory
// inside it, so file searchers that use relative paths find no loose scripts from wherever the
// benchmark was started. It must outlive everything that reads from Root().
class Workspace {
public:
    Workspace() {
        // An array rather than a pointer to a literal, because mkdtemp writes the chosen name into
        // it.
        char pattern[] = "/tmp/bench_package_XXXXXX";
        base_ = mkdtemp(pattern);
        fs::create_directories(base_ + "/cwd");
        fs::current_path(base_ + "/cwd");
    }
    ~Workspace() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        fs::remove_all(base_, ec);
    }
    std::string Root() const { return base_ + "/root"; }

private:
    std::string base_;
};

// Script that makes the module names once and defines __require_all, which
// requires every module afresh, so the timed loop measures require alone.
std::string RequireAllScript() {
    return "__NAMES = {} for i = 0, " + std::to_string(kModules - 1) +
           " do __NAMES[i + 1] = 'bench.group' .. (i % 10) .. '.module' .. i end "
           "function __require_all() local loaded = package.loaded "
           "for i, n in ipairs(__NAMES) do loaded[n] = nil require(n) end end";
}

// Times __require_all, then tears the script host down.
void TimeRequireAll(benchmark::State& state, ScriptHost* host) {
    for (auto _ : state) {
        if (host->CallFunctionDirectly("__require_all", "") != 0) {
            state.SkipWithError("require failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
    ScriptHost::DestroySingleton();
}

// onlyPackageLoader drops the standard file searchers (which first look for a
// loose file of the same name), to show what the package loader itself costs.
void RequirePackaged500(benchmark::State& state, bool onlyPackageLoader) {
    Workspace ws;
    std::vector<package::PackageEntry> entries;
    for (int i = 0; i < kModules; ++i) {
        std::string src = ModuleSource(i);
        entries.push_back({"scripts/" + ModuleName(i) + ".lua", {src.begin(), src.end()}});
    }
    WriteFile(ws.Root() + "/scriptspak/bench.pak", Pack(entries));
    ScriptHost* host = ScriptHost::GetSingleton();
    host->SetResourceRoot(ws.Root());
    if (host->FirstLoader("scripts") != 0) {
        state.SkipWithError("FirstLoader failed");
        return;
    }
    std::string code = RequireAllScript();
    if (onlyPackageLoader) code += " package.loaders = { package.loaders[1], package.loaders[#package.loaders] }";
    host->executeString(code.c_str());
    TimeRequireAll(state, host);
}

void BM_RequirePackaged500(benchmark::State& state) { RequirePackaged500(state, false); }
BENCHMARK(BM_RequirePackaged500)->Unit(benchmark::kMillisecond);

void BM_RequirePackaged500PackageLoaderOnly(benchmark::State& state) { RequirePackaged500(state, true); }
BENCHMARK(BM_RequirePackaged500PackageLoaderOnly)->Unit(benchmark::kMillisecond);

// The same modules as loose files under the cwd's scripts folder (warm page
// cache), found by the standard file searcher: what the packaged form is held to.
void BM_RequireLoose500(benchmark::State& state) {
    Workspace ws;
    for (int i = 0; i < kModules; ++i) {
        std::string src = ModuleSource(i);
        WriteFile("scripts/" + ModuleName(i) + ".lua", {src.begin(), src.end()});
    }
    WriteFile(ws.Root() + "/scriptspak/empty.pak", Pack({}));
    ScriptHost* host = ScriptHost::GetSingleton();
    host->SetResourceRoot(ws.Root());
    if (host->FirstLoader("scripts") != 0) {
        state.SkipWithError("FirstLoader failed");
        return;
    }
    std::string code = RequireAllScript();
    host->executeString(code.c_str());
    TimeRequireAll(state, host);
}
BENCHMARK(BM_RequireLoose500)->Unit(benchmark::kMillisecond);

void BM_LoadBufferPlain500(benchmark::State& state) {
    // Sources are generated before the loop, so that only compiling and running them is timed.
    std::vector<std::string> sources;
    for (int i = 0; i < kModules; ++i)
        sources.push_back(ModuleSource(i));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state) {
        for (int i = 0; i < kModules; ++i) {
            const std::string& s = sources[size_t(i)];
            if (luaL_loadbuffer(L, s.data(), s.size(), "module") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
                state.SkipWithError("plain load failed");
                break;
            }
            // Drops the module table that pcall left; otherwise the Lua stack would grow by one
            // slot per module.
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
    lua_close(L);
}
BENCHMARK(BM_LoadBufferPlain500)->Unit(benchmark::kMillisecond);

// About 20 MB of plain scripts in 4 packages of 250 files each.
struct BigSet {
    std::vector<std::vector<package::PackageEntry>> packages;
    // Sum of the real text sizes, used by both benchmarks as the byte count, so their rates refer
    // to the same decoded data.
    size_t plainBytes = 0;
};

const BigSet& Big() {
    static const BigSet set = [] {
        BigSet s;
        // A fixed seed gives the same texts on each run of the program. The set is static and
        // shared, so both benchmarks decode identical content.
        std::mt19937 rng(9);
        for (int p = 0; p < 4; ++p) {
            std::vector<package::PackageEntry> entries;
            for (int f = 0; f < 250; ++f) {
                std::string text;
                // Stops at the first line that reaches 20,000 bytes, so each file is slightly
                // larger than that; 1,000 files give a little over 20 MB.
                while (text.size() < 20000) {
                    text += "local v" + std::to_string(rng() % 1000) + " = call_" +
                            std::to_string(rng() % 50) + "(" + std::to_string(rng()) + ")\n";
                }
                s.plainBytes += text.size();
                entries.push_back({"scripts/p" + std::to_string(p) + "/f" + std::to_string(f) + ".lua",
                                   {text.begin(), text.end()}});
            }
            s.packages.push_back(std::move(entries));
        }
        return s;
    }();
    return set;
}

void BM_InitAndDecodeAll20MB(benchmark::State& state) {
    Workspace ws;
    const BigSet& set = Big();
    for (size_t p = 0; p < set.packages.size(); ++p)
        WriteFile(ws.Root() + "/scriptspak/p" + std::to_string(p) + ".pak", Pack(set.packages[p]));
    std::vector<unsigned char> out;
    for (auto _ : state) {
        // A new analyser each iteration, so Init is measured every time and nothing it holds
        // carries over.
        PackageAnalyser analyser;
        if (!analyser.Init(ws.Root() + "/scriptspak")) {
            state.SkipWithError("Init failed");
            break;
        }
        for (const auto& entries : set.packages)
            for (const auto& e : entries)
                benchmark::DoNotOptimize(analyser.ReadFile(e.path, out));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.plainBytes));
}
BENCHMARK(BM_InitAndDecodeAll20MB)->Unit(benchmark::kMillisecond);

void BM_ReadAndUncompressBaseline20MB(benchmark::State& state) {
    Workspace ws;
    const BigSet& set = Big();
    // The same files as plain zlib streams, one file each, read and inflated.
    std::vector<std::pair<std::string, size_t>> files;
    for (const auto& entries : set.packages) {
        for (const auto& e : entries) {
            // Bound gives the worst-case compressed size for allocation; the resize then cuts the
            // buffer to the length Deflate returned, so no padding is written to the file.
            std::vector<unsigned char> z(DataDeflate::Bound(e.plain.size()));
            z.resize(size_t(DataDeflate::Deflate(z.data(), z.size(), e.plain.data(), e.plain.size())));
            std::string path = ws.Root() + "/z/" + e.path;
            WriteFile(path, z);
            files.emplace_back(path, e.plain.size());
        }
    }
    // Declared outside the loop so that their capacity is reused across files and iterations.
    std::vector<unsigned char> in, out;
    for (auto _ : state) {
        for (const auto& [path, plainSize] : files) {
            FILE* f = std::fopen(path.c_str(), "rb");
            in.resize(size_t(fs::file_size(path)));
            size_t got = std::fread(in.data(), 1, in.size(), f);
            std::fclose(f);
            out.resize(plainSize);
            // uncompress takes the output capacity in this variable and overwrites it with the
            // decoded length, so it is set afresh for each file.
            uLongf outLen = uLongf(plainSize);
            benchmark::DoNotOptimize(uncompress(out.data(), &outLen, in.data(), uLong(got)));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.plainBytes));
}
BENCHMARK(BM_ReadAndUncompressBaseline20MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
