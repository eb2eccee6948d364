// fxsim: reads one effect file, prints its structure, simulates it with a
// fixed step and seed, and can write the template back.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleAffector.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleRenderer.h"
#include "particle/ParticleTechnique.h"
#include "resource/service/ResLoadSteps.h"

namespace {

// Runs one effect file through the particle classes and prints their state as text lines. main
// parses the options, reads the file, inflates it if it is compressed, and has the shared data
// manager parse it into a template. PrintStructure lists that template, and --write saves it
// before any step is run. The simulation then works on a copy, seeded first and advanced by a
// fixed dt, with PrintStep reporting the chosen steps.
const char kUsage[] =
    "usage: fxsim FILE.xml [--seed N] [--dt S] [--steps N] [--every K] [--particles] [--no-cycle] [--warn] "
    "[--write OUT.xml]\n";

struct Options {
    std::string file;
    unsigned long long seed = 0;
    float dt = 0.016f;
    long steps = 0;
    long every = 1;
    bool particles = false;
    bool noCycle = false;
    bool warn = false;
    std::string write;
};

// Returns a temporary string, so the c_str() taken in a printf argument stays valid until that
// printf returns.
std::string Real(float v) { return CCParticleHelper::FormatReal(v); }

// 0 ok, 1 --help printed, 2 usage error.
int ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the option's value, so the loop does not read the value again as an
        // option. At the end of the command line it returns false; the name starts with '-', so
        // the else-if chain then falls through to the usage error.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        char* end = nullptr;
        if (a == "--help") return 1;
        if (a == "--particles") o.particles = true;
        else if (a == "--no-cycle") o.noCycle = true;
        else if (a == "--warn") o.warn = true;
        else if (a == "--seed" && value(&v)) {
            o.seed = std::strtoull(v, &end, 10);
            if (*end) return 2;
        } else if (a == "--dt" && value(&v)) {
            o.dt = std::strtof(v, &end);
            // Written as a negated >= so that NaN, for which >= is false, is refused along with
            // negative values; 0 is allowed.
            if (*end || !(o.dt >= 0)) return 2;
        } else if (a == "--steps" && value(&v)) {
            o.steps = std::strtol(v, &end, 10);
            if (*end || o.steps < 0) return 2;
        } else if (a == "--every" && value(&v)) {
            o.every = std::strtol(v, &end, 10);
            // At least 1, because main computes k % every and 0 would divide by zero.
            if (*end || o.every < 1) return 2;
        } else if (a == "--write" && value(&v)) {
            o.write = v;
        } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
            // The one plain argument is the file; a second one finds o.file filled and ends in the
            // usage error.
            o.file = a;
        } else {
            return 2;
        }
    }
    return o.file.empty() ? 2 : 0;
}

void PrintStructure(CCMyParticleSystem* t) {
    std::string cycle;
    t->GetAttributeText("is_cycle", cycle);
    std::printf("system name=%s cycle=%s is_cycle=%s techniques=%d\n", t->GetTemplateName().c_str(),
                Real(t->GetCycleTotalTime()).c_str(), cycle.c_str(), t->GetNumTechniques());
    for (int i = 0; i < t->GetNumTechniques(); ++i) {
        CCParticleTechnique* tech = t->GetTechnique(i);
        std::string emitters, affectors;
        for (int e = 0; e < tech->GetNumEmitters(); ++e)
            emitters += (e ? "," : "") + tech->GetEmitter(e)->GetType() + ":" + tech->GetEmitter(e)->GetName();
        for (int a = 0; a < tech->GetNumAffectors(); ++a) affectors += (a ? "," : "") + tech->GetAffector(a)->GetType();
        std::printf("technique %d name=%s quota=%d emitter_quota=%d render=%s emitters=%s affectors=%s\n", i,
                    tech->GetName().c_str(), tech->GetVisualParticleQuota(), tech->GetEmittedEmitterQuota(),
                    tech->GetRender() ? tech->GetRender()->GetType().c_str() : "none", emitters.c_str(),
                    affectors.c_str());
    }
}

void PrintStep(CCMyParticleSystem* s, long k, bool particles) {
    std::string counts;
    for (int i = 0; i < s->GetNumTechniques(); ++i)
        counts += (i ? "," : "") + std::to_string(s->GetTechnique(i)->GetActiveCount());
    std::printf("step %ld elapsed=%s playing=%d active=%s\n", k, Real(s->GetElapsed()).c_str(), s->IsPlaying() ? 1 : 0,
                counts.c_str());
    if (!particles) return;
    for (int i = 0; i < s->GetNumTechniques(); ++i) {
        CCParticleTechnique* tech = s->GetTechnique(i);
        for (CCParticle* p : tech->ActiveParticles()) {
            // Labels the particle's emitter by its name, or by # and its index in the technique
            // when the name is empty, such as #2. A particle without an emitter shows #-1.
            std::string em = "#-1";
            if (p->emitter) {
                em = !p->emitter->GetName().empty() ? p->emitter->GetName()
                                                    : "#" + std::to_string(tech->IndexOfEmitter(p->emitter));
            }
            std::printf(
                "p %d kind=%d em=%s pos=%s,%s,%s dir=%s,%s,%s ttl=%s total=%s rot=%s col=%s,%s,%s,%s size=%s,%s,%s "
                "uv=%s,%s,%s,%s\n",
                i, p->kind, em.c_str(), Real(p->position.x).c_str(), Real(p->position.y).c_str(),
                Real(p->position.z).c_str(), Real(p->direction.x).c_str(), Real(p->direction.y).c_str(),
                Real(p->direction.z).c_str(), Real(p->timeToLive).c_str(), Real(p->totalTimeToLive).c_str(),
                Real(p->rotation).c_str(), Real(p->colour.r).c_str(), Real(p->colour.g).c_str(),
                Real(p->colour.b).c_str(), Real(p->colour.a).c_str(), Real(p->width).c_str(), Real(p->height).c_str(),
                Real(p->depth).c_str(), Real(p->u0).c_str(), Real(p->v0).c_str(), Real(p->u1).c_str(),
                Real(p->v1).c_str());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int parsed = ParseOptions(argc, argv, o);
    if (parsed == 1) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (parsed == 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(o.file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fxsim: cannot read %s\n", o.file.c_str());
        return 1;
    }
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (ResLoadSteps::LooksCompressed(bytes.data(), bytes.size())) {
        std::unique_ptr<unsigned char[]> plain;
        size_t length = 0;
        // A non-null result is the reason for the failure; on null, plain and length hold the
        // inflated bytes, which then replace those of the file.
        if (const char* why = ResLoadSteps::InflateBounded(bytes.data(), uint32_t(bytes.size()), plain, length)) {
            std::fprintf(stderr, "fxsim: %s: %s\n", o.file.c_str(), why);
            return 1;
        }
        bytes.assign(plain.get(), plain.get() + length);
    }
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    std::vector<std::string> warnings;
    if (o.warn) manager->Reader().SetWarnings(&warnings);
    CCMyParticleSystem* t = manager->ParseScriptWithData(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                                                         CCParticleDataManager::TemplateNameOf(o.file.c_str()).c_str());
    // The reader holds a pointer to the local vector, so it is cleared right after the parse,
    // before any return can leave it dangling.
    manager->Reader().SetWarnings(nullptr);
    for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!t) {
        std::fprintf(stderr, "fxsim: %s gives no effect\n", o.file.c_str());
        return 1;
    }
    PrintStructure(t);
    // Saves the template, not the copy simulated below, so --no-cycle does not change what is
    // written.
    if (!o.write.empty() && !manager->SaveScript(t, o.write.c_str())) {
        std::fprintf(stderr, "fxsim: cannot write %s\n", o.write.c_str());
        return 1;
    }
    CCMyParticleSystem* system = CCMyParticleSystem::CopyData(t, nullptr);
    system->retain();
    if (o.noCycle) system->SetCycleCustom(false);
    // Seeded right before the first step, so random numbers drawn while parsing or copying do not
    // shift the sequence the steps see.
    CCParticleHelper::SetRandomSeed(o.seed);
    for (long k = 1; k <= o.steps; ++k) {
        system->update(o.dt);
        // The last step is printed even when it is no multiple of every: 25 steps with --every 10
        // print 10, 20 and 25.
        if (k % o.every == 0 || k == o.steps) PrintStep(system, k, o.particles);
    }
    system->release();
    CCParticleDataManager::PurgeParticleDataMgr();
    return 0;
}
