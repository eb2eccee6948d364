// extract: every blob of a database pack written below OUT_DIR.
#include <cstdio>

#include "Commands.h"
#include "PackReading.h"
#include "resource/MemTool.h"
#include "resource/ResLoadInfo.h"
#include "resource/pack/LooseFileIo.h"
#include "resource/pack/PackPathGuard.h"
#include "resource/pack/Sqlite3Tool.h"

namespace packtool {

// Both passes run over the same sorted rows, so targets[i] is the place for rows[i]. A refused
// path in the first pass ends the command with nothing written.
int Extract(const Options& options) {
    const std::string& outDir = options.args[1];
    PackDbHandle db = OpenPackForReading(options.args[0]);
    if (!db) return kBad;
    std::vector<DbFileInfo> rows = SortedRows(*db);
    // Every target is checked before the first file is written.
    std::vector<std::string> targets;
    for (const DbFileInfo& row : rows) {
        std::string file;
        if (!LocateLooseFile(row.file_name, outDir, "", false, file)) {
            std::fprintf(stderr, "packtool: refusing %s: it would be written outside %s\n", row.file_name.c_str(),
                         outDir.c_str());
            return kBad;
        }
        targets.push_back(file);
    }
    int status = kOk;
    for (size_t i = 0; i < rows.size(); ++i) {
        ResLoadInfo content;
        ResetResLoadInfo(content);
        // A row without a blob, such as those build-raw records, is skipped with a message and
        // leaves the exit code alone.
        if (!Sqlite3Tool::QueryFileResFromDb(*db, rows[i].Hash(), content)) {
            std::fprintf(stderr, "packtool: %s has no content; skipped\n", rows[i].file_name.c_str());
            continue;
        }
        // A failed write sets the exit code, but the loop goes on with the other files. The blob
        // is freed after either outcome.
        if (!WriteLooseFile(targets[i], content.data, int(content.len), 1)) {
            std::fprintf(stderr, "packtool: cannot write %s\n", targets[i].c_str());
            status = kBad;
        }
        MemTool::FreeResLoadInfo(content);
    }
    return status;
}

}  // namespace packtool
