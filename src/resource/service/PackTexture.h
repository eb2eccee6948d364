#pragma once
// Pictures named by virtual path ("/res/...", "/assets/...") for the engine's
// drawers: read through the packs and cached by the engine's texture cache.
#include <string>

namespace eng {
class Texture2D;
}

// Whether path is read through the packs: it starts with "/" and a registered
// pack owns it. Other paths are files (absolute, or relative to the assets).
bool IsPackResourcePath(const std::string& path);

// The texture of a picture a pack holds, read as ResService::ReadFileNow reads
// it and cached under its normalized virtual path. Null, with one level-3
// line, when the pack does not have it or the bytes are not a picture.
eng::Texture2D* PackTexture(const std::string& path);
