#pragma once
// One row of a pack's file_info table: the local version of one file.
#include <cstdint>
#include <string>

#include "resource/PathHashInfo.h"

// What data_type says about where a file's bytes live.
enum PackDataType : int32_t {
    PACK_DATA_LOOSE_FILE = 0,  // a plain file under the game root
    PACK_DATA_DATABASE = 1,    // a blob in the pack's file_source table
};

struct DbFileInfo {
    int32_t hash0 = 0;  // the path hashes as SQLite stores them: signed 32-bit
    int32_t hash1 = 0;
    int32_t hash2 = 0;
    int32_t version = 0;
    std::string file_name;  // the normalized path
    std::string file_md5;   // 32 lower-case hex digits of the content, or empty
    int32_t data_type = PACK_DATA_LOOSE_FILE;

    // The hashes in their unsigned form.
    PathHashInfo Hash() const { return {uint32_t(hash0), uint32_t(hash1), uint32_t(hash2)}; }
    // Stores the unsigned hashes in their signed column form.
    void SetHash(const PathHashInfo& hash) {
        hash0 = int32_t(hash.hash0);
        hash1 = int32_t(hash.hash1);
        hash2 = int32_t(hash.hash2);
    }
};
