#pragma once
// Virtual paths: the canonical form every resource is named by, joining, the
// path hash, and the few file-system calls the packs need.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "resource/PathHashInfo.h"

class PathTool {
public:
    // Longest normalized path: it must fit a 256-byte field with its terminating zero.
    static constexpr size_t kMaxPathLength = 255;

    // Skips leading blanks, puts "/" in front unless the text starts with a
    // separator, turns "\\" into "/" and collapses runs of separators. Case, "."
    // and ".." are kept. Returns "" (never a valid result, which starts with "/")
    // when the input or the result is longer than kMaxPathLength bytes.
    static std::string NormalizePath(std::string_view p);
    // Drops one leading "/".
    static std::string TrimSlash(std::string_view p);
    // "\\" becomes "/", then one trailing "/" is dropped.
    static std::string NormalieWorkPath(std::string_view p);
    // The directory of p ("\\" read as "/") without a trailing "/"; "" when p has no directory.
    static std::string GetParentPath(std::string_view p);
    // Splits at "/" (and "\\"), dropping empty parts.
    static std::vector<std::string> BreakPaths(std::string_view p);
    // Joins the parts with "/".
    static std::string GeneratePathFromStrVec(const std::vector<std::string>& parts);
    // Joins rel onto base, resolving "." and ".." of rel; ".." may climb above base,
    // so callers that take rel from outside check the result themselves.
    static std::string CombinePath(std::string_view base, std::string_view rel);
    // Everything up to and including the last separator of p; "" when there is none.
    static std::string GetDirectory(std::string_view p);
    // The text after the last ".", or "".
    static std::string GetFileExtName(std::string_view p);

    // stat() succeeds.
    static bool IsFileExsit(const std::string& p);
    // The size from stat(); false when stat fails or the size does not fit.
    static bool GetFileSize(const std::string& p, unsigned int& size);
    // remove(); true unless it fails.
    static bool DeleteFile(const std::string& p);
    // Creates dir and every missing parent ("mkdir -p"); true when dir then exists as a directory.
    static bool CreateDirectories(const std::string& dir);
    // Removes an existing file (failing if that fails), creates the parent
    // directories and writes the bytes with mode "wb"; false on any failure.
    static bool SaveDataToFile(const std::string& p, const void* data, size_t len);

    // Builds the hash table (also done on first use).
    static void InitCryptTable();
    // Hash of type 0..4 over the bytes of p, letter case significant.
    static uint32_t HashString(uint32_t type, std::string_view p);
    // The three hashes of a path already in normalized form.
    static PathHashInfo GetPathHashInfo(std::string_view p);
};
