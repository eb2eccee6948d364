/*
 * Exports packaged files step by step. RunStep asks StepFiles for the names, which come from a
 * fixed table or, for step 2, from a list file, and passes each to the caller's exporter. No state
 * is kept between steps, so the caller does the counting.
 */
#include "update/PackageRelease.h"

#include <fstream>

#include "diag/Log.h"
#include "resource/PathTool.h"

namespace PackageRelease {
namespace {

// The index is not checked here; StepFiles rejects steps outside 0 to kStepCount - 1 first. The
// empty row 2 only holds the place of the list file's step.
const std::vector<std::string>& FixedStep(int step) {
    static const std::vector<std::string> kSteps[kStepCount] = {
        {},
        {"version/remote/bin.wvf", "version/remote/default.wvf", "version/remote/media.wvf",
         "version/remote/min_demo.wvf", "version/remote/raw_media.wvf", "scriptspak/config.pak",
         "scriptspak/core.pak", "scriptspak/device.lua", "scriptspak/game.pak", "scriptspak/gamebase.pak",
         "scriptspak/scripts.pak", "scriptspak/splogic.pak"},
        {},
        {"pack/rawpack/bin.tvdb", "pack/rawpack/version.tvdb", "pack/dbpack/default.tvdb"},
        {"pack/dbpack/media.tvdb"},
    };
    return kSteps[step];
}

bool IsPackDatabase(const std::string& path) {
    return PathTool::GetFileExtName(path) == "tvdb";
}

}  // namespace

std::vector<std::string> StepFiles(int step, const std::string& root) {
    if (step < 0 || step >= kStepCount) return {};
    if (step != 2) return FixedStep(step);
    std::vector<std::string> files;
    std::ifstream list(PathTool::CombinePath(root, "res/path.txt"));
    if (!list) {
        CCLog(3, "file release skipped, not in package [%s]", "res/path.txt");
        return files;
    }
    // getline removes the "\n" but leaves the "\r" of a CRLF file, which would otherwise become
    // part of the file name. Blank lines are dropped.
    for (std::string line; std::getline(list, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) files.push_back(line);
    }
    return files;
}

void RunStep(int step, const std::string& root, const Exporter& exporter) {
    for (const std::string& file : StepFiles(step, root)) {
        if (IsPackDatabase(file)) {
            const std::string db = PathTool::CombinePath(root, file);
            PathTool::DeleteFile(db + "-wal");
            PathTool::DeleteFile(db + "-shm");
        }
        // An empty exporter is treated like a missing file, so each name is logged and the loop
        // goes on.
        if (!exporter || !exporter(file.c_str(), true)) {
            CCLog(3, "file release skipped, not in package [%s]", file.c_str());
        }
    }
}

}  // namespace PackageRelease
