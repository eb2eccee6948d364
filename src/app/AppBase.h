#pragma once
// The engine's application object as this system extends it: the directory
// layout the shell gives, and copying files out of the application package.
#include <string>

#include "eng/Application.h"

class AppBase : public eng::Application {
public:
    // Asks the shell for the resource root and the cache path, and creates the
    // cache directory when it does not exist.
    AppBase();

    // The writable external-storage root of the game (resource root).
    const std::string& GetResourceRoot() const { return resourceRoot_; }
    // The writable cache directory (temp root).
    const std::string& GetCachePath() const { return cachePath_; }

    // Copies one asset file (or a whole asset directory) to the same relative
    // path under the resource root; the shell's answer.
    virtual bool exportResourceFile(const char* path, bool overwrite);
    virtual bool exportResourceDirectory(const char* path, bool overwrite);
    // Shows text in a message box with an empty title.
    virtual void SendCrashReport(const char* text);

private:
    std::string resourceRoot_;
    std::string cachePath_;
};
