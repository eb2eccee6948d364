/*
 * Turns a virtual path into a texture by asking the engine's cache first and reading through the
 * packs only on a miss. The normalized path is the cache key for both lookup and insertion, so
 * different spellings that normalize alike share one texture.
 */
#include "resource/service/PackTexture.h"

#include "diag/Log.h"
#include "eng/TextureCache.h"
#include "resource/MemTool.h"
#include "resource/service/ResService.h"

bool IsPackResourcePath(const std::string& path) {
    if (path.empty() || path.front() != '/') return false;
    ResService* service = ResService::Existing();
    return service && service->FindExpectFilePack(ResService::GetRealPathInfo(path)) != nullptr;
}

eng::Texture2D* PackTexture(const std::string& path) {
    ResService* service = ResService::Existing();
    if (!service) return nullptr;
    const RealPathInfo info = ResService::GetRealPathInfo(path);
    eng::TextureCache& cache = eng::TextureCache::shared();
    if (eng::Texture2D* cached = cache.textureForKey(info.path)) return cached;
    ResLoadInfo read;
    if (service->ReadFileNow(path, read) != ResService::ReadNowResult::kRead) {
        CCLog(3, "TextureCache: cannot read %s through its pack", info.path);
        return nullptr;
    }
    eng::Texture2D* texture = cache.addImageData(info.path, read.data, read.len);
    // Freed before the result is tested, so bytes that fail to decode are released too.
    MemTool::FreeResLoadInfo(read);
    if (!texture) CCLog(3, "TextureCache: %s is not a picture", info.path);
    return texture;
}
