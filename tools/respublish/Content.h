#pragma once
// The files of one publishing run, as the server will serve them.
#include <string>
#include <vector>

#include "PackTable.h"
#include "Publish.h"

namespace respublish {

struct ServedFile {
    std::string vpath;           // normalized virtual path, e.g. "/res/ui/a.png"
    const PackSpec* pack = nullptr;
    std::string bytes;           // as served: "xml" and "layout" files zlib-compressed
    std::string md5;             // lower-case hex of bytes
    int priority = 0;
    int version = 0;             // filled in once compared with the history
};

// Every file below the content folder with its pack, served bytes and priority,
// sorted by path. False (messages printed) when a file cannot be read, belongs
// to no pack, would collide with a generated file, or has a path the client
// cannot fetch.
bool ReadContent(const PublishOptions& options, std::vector<ServedFile>& out);

// Whether vpath is one of the files the tool writes itself below /version/remote.
bool IsGeneratedListPath(const std::string& vpath);

}  // namespace respublish
