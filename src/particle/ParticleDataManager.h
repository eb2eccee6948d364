#pragma once
// The one keeper of effect templates: reads effect files once into cached
// template systems, drops templates idle for more than 10 s (one per update),
// and makes emitters, affectors and renderers through registered factories.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "particle/ParticleFactories.h"
#include "particle/ParticleSystemReader.h"

class CCMyParticleSystem;
class TiXmlDocument;

class CCParticleDataManager : public eng::Ref {
public:
    // Created on first use.
    static CCParticleDataManager* SharedParticleDataMgr();
    static CCParticleDataManager* Existing();
    // Drops the shared reference; the next SharedParticleDataMgr makes a new one.
    static void PurgeParticleDataMgr();
    ~CCParticleDataManager() override;
    const char* ScriptTypeName() const override { return "CCParticleDataManager"; }

    // Engine time in milliseconds, as templates record their last use.
    static int64_t NowMs();
    // The normalized path of an effect file, or "" (with one level-1 line for
    // a ".." segment) when it is empty, too long or climbs out of its root.
    static std::string EffectPath(const char* path);
    // The template name of a path: its base name without directory or extension.
    static std::string TemplateNameOf(const char* path);

    // "\\" becomes "/", and "/" is appended unless the path is empty or already ends in one.
    void SetTextureRootPath(const char* path);
    void SetMeshRootPath(const char* path);
    void SetScriptRootPath(const char* path);
    const std::string& GetTextureRootPath() const { return textureRoot_; }
    const std::string& GetMeshRootPath() const { return meshRoot_; }
    const std::string& GetScriptRootPath() const { return scriptRoot_; }

    // Reads the file (from the pack that owns it, else the application
    // package; inflated when compressed) into a template of its base name.
    // Null when it cannot be read or parsed, names a ".." segment, or the
    // template exists.
    CCMyParticleSystem* ParseScript(const char* path);
    // Parses exactly length bytes into a template of that name.
    CCMyParticleSystem* ParseScriptWithData(const char* bytes, size_t length, const char* name);
    // A template of that name from an already parsed document.
    CCMyParticleSystem* ParseScript(const TiXmlDocument& document, const char* name);
    // Writes a system as a plain effect file.
    bool SaveScript(CCMyParticleSystem* system, const char* path);
    // The effect file text of a system.
    std::string SaveScriptText(CCMyParticleSystem* system);

    // A new empty template under name; null for an empty or taken name.
    CCMyParticleSystem* CreateTemplate(const char* name);
    CCMyParticleSystem* GetTemplate(const char* name) const;
    bool IsParticleTemplateExist(const char* name) const { return GetTemplate(name) != nullptr; }
    void DestoryTemplate(const char* name);
    void DestoryAllTemplateSystem();
    size_t TemplateCount() const { return templates_.size(); }

    CCParticleEmitter* CreateEmitter(const char* type, CCParticleTechnique* technique);
    CCParticleAffector* CreateAffector(const char* type, CCParticleTechnique* technique);
    CCParticleRenderer* CreateRenderer(const char* type, CCParticleTechnique* technique);
    // Take ownership; a factory of the same type is replaced and deleted.
    void AddEmitterFactory(CCParticleEmitterFactory* factory);
    void AddAffectorFactory(CCParticleAffectorFactory* factory);
    void AddRendererFactory(CCParticleRendererFactory* factory);
    CCParticleEmitterFactory* GetEmitterFactory(const char* type) const;
    CCParticleAffectorFactory* GetAffectorFactory(const char* type) const;
    CCParticleRendererFactory* GetRendererFactory(const char* type) const;
    void DestroyEmitterFactory(const char* type);
    void DestroyAffectorFactory(const char* type);
    void DestoryRendererFactory(const char* type);

    // Template expiry: the first template in name order last used more than
    // 10 000 ms ago goes.
    void update(float dt) override;

    CCParticleSystemReader& Reader() { return reader_; }

private:
    CCParticleDataManager();
    void RegisterBuiltIns();

    std::map<std::string, CCMyParticleSystem*, std::less<>> templates_;
    // Looked up by the type's text without making a string of it.
    std::map<std::string, std::unique_ptr<CCParticleEmitterFactory>, std::less<>> emitterFactories_;
    std::map<std::string, std::unique_ptr<CCParticleAffectorFactory>, std::less<>> affectorFactories_;
    std::map<std::string, std::unique_ptr<CCParticleRendererFactory>, std::less<>> rendererFactories_;
    CCParticleSystemReader reader_;
    std::string textureRoot_, meshRoot_, scriptRoot_;
};
