/*
 * Maps keys to shader programs and holds one reference to each. A lookup through programForKey
 * tries the map first, then the factory, and stores what that makes; a null result is not stored,
 * so the next call tries again.
 */
#include "eng/ShaderCache.h"

#include "eng/GLProgram.h"

namespace eng {

ShaderCache& ShaderCache::shared() {
    // Never destroyed: programs outlive static destruction order safely this way.
    static ShaderCache* cache = new ShaderCache();
    return *cache;
}

GLProgram* ShaderCache::programForKey(const char* key) {
    if (!key) return nullptr;
    if (GLProgram* found = findProgram(key)) return found;
    if (!factory_) return nullptr;
    GLProgram* made = factory_(key);
    if (made) addProgram(made, key);
    return made;
}

GLProgram* ShaderCache::findProgram(std::string_view key) const {
    auto found = programs_.find(key);
    return found == programs_.end() ? nullptr : found->second;
}

void ShaderCache::addProgram(GLProgram* program, const char* key) {
    if (!program || !key) return;
    // Retaining before the old entry is released keeps a program alive when it is added again
    // under its own key.
    program->retain();
    auto found = programs_.find(std::string_view(key));
    if (found != programs_.end()) {
        found->second->release();
        found->second = program;
        return;
    }
    programs_.emplace(key, program);
}

void ShaderCache::purge() {
    for (auto& entry : programs_) entry.second->release();
    programs_.clear();
}

}  // namespace eng
