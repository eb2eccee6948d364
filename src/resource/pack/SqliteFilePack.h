#pragma once
// A database pack: file contents are blobs in one SQLite database,
// gameRoot/pack/dbpack/<name>.tvdb, which also holds their versions.
#include <string>

#include "resource/pack/VersionFilePack.h"

class SqliteFilePack : public VersionFilePack {
public:
    SqliteFilePack(const std::string& name, const std::string& gameRoot);

    // Result 0 only when the file has both its version row and its content.
    ResLoadInfo ReadFile(const RealPathInfo& info) override;
    // The same test without reading the content.
    bool HasFile(const RealPathInfo& info) override;
    // Stores the bytes as they are (data_len = len).
    bool WriteImpl(const RealPathInfo& info, const unsigned char* data, int len) override;
};
