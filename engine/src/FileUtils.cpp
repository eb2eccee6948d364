// Files of the application package and the writable root.
#include <sys/stat.h>

#include <fstream>

#include "eng/Services.h"

namespace eng {

FileUtils& FileUtils::shared() {
    // Never deleted, so destructors running at process exit can still use it.
    static FileUtils* utils = new FileUtils;
    return *utils;
}

std::string FileUtils::fullPathForFilename(const std::string& path) const {
    // With assets "pkg", "a.png" gives "pkg/a.png"; without an assets folder the path stays
    // relative to the working directory.
    if (path.empty() || path.front() == '/' || assets_.empty()) return path;
    return assets_.back() == '/' ? assets_ + path : assets_ + "/" + path;
}

bool FileUtils::isFileExist(const std::string& path) const {
    if (path.empty()) return false;
    struct stat info{};
    return stat(fullPathForFilename(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileUtils::getFileData(const std::string& path, std::vector<char>* data) const {
    if (!data || !isFileExist(path)) return false;
    // Opened at the end so tellg gives the size.
    std::ifstream in(fullPathForFilename(path), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    data->resize(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file skips the read and succeeds with empty data; a failed read leaves data already
    // resized.
    if (size > 0 && !in.read(data->data(), size)) return false;
    return true;
}

}  // namespace eng
