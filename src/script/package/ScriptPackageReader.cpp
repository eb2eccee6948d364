/*
 * Forwards the script host's calls to the package analyser, with GetFileBuff sizing the caller's
 * string from the node it finds.
 */
#include "script/package/ScriptPackageReader.h"

bool ScriptPackageReader::Init(const std::string& directory) { return analyser_.Init(directory); }

bool ScriptPackageReader::Has(const std::string& path) {
    const FileNode* node = nullptr;
    return analyser_.GetFileNode(path, node);
}

bool ScriptPackageReader::GetFileBuff(const std::string& path, std::string* bytes) {
    const FileNode* node = nullptr;
    if (!bytes || !analyser_.GetFileNode(path, node)) return false;
    // Sized first because the analyser gets a raw pointer into the string.
    bytes->resize(node->plain_size);
    uint32_t size = node->plain_size;
    return analyser_.GetFileBuffByNode(*node, reinterpret_cast<unsigned char*>(bytes->data()), size);
}
