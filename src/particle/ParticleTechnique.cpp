/*
 * Runs one technique of a particle system: it owns emitters, affectors, a renderer and a pool of
 * particles that move between a free and an active list. An update grows the pool if needed, ages
 * and releases particles, emits new ones, lets the affectors work, moves the particles and hands
 * the active list to the renderer. Emitters can be particles too: copies of a named emitter wait
 * in a free list for that name until another emitter emits it. Particles point to their emitter
 * without owning it, so destroying emitters has to clear those pointers.
 */
#include "particle/ParticleTechnique.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleAffector.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleRenderer.h"

namespace {

constexpr size_t kCacheLine = 64;

}  // namespace

// The alignment must be the one Prepare allocated with. Just the memory is freed and no particle
// destructor runs, so a CCParticle member that owned something would leak.
void CCParticleTechnique::BlockFree::operator()(CCParticle* block) const {
    ::operator delete(block, std::align_val_t(kCacheLine));
}

CCParticleTechnique::CCParticleTechnique(CCMyParticleSystem* parent) : system_(parent) {}

CCParticleTechnique* CCParticleTechnique::New(CCMyParticleSystem* parent) { return new CCParticleTechnique(parent); }

// Emitters, affectors and renderer are held by raw pointers and must be deleted here; the particle
// blocks free themselves through their unique_ptr.
CCParticleTechnique::~CCParticleTechnique() {
    DestoryAllEmitter();
    DestoryAllAffector();
    DestoryRender();
}

bool CCParticleTechnique::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "name")) {
        name_ = text ? text : "";
    } else if (!std::strcmp(name, "particle_quota")) {
        // Goes through the setter so that the value is clamped and the renderer hears of it. The
        // pool itself grows in the next Prepare.
        SetVisualParticleQuota(H::ParseInt(text));
    } else if (!std::strcmp(name, "emitter_quota")) {
        SetEmittedEmitterQuota(H::ParseInt(text));
    } else if (!std::strcmp(name, "tech_pos")) {
        position_ = H::ParseVec3(text);
        // Only marks the matrix as stale: position, axis and angle can all change before
        // UpdateTransforms rebuilds it once.
        transformDirty_ = true;
    } else if (!std::strcmp(name, "tech_axis")) {
        const CCVec3 axis = H::ParseVec3(text);
        // A zero axis gives no direction to turn about, so the earlier axis is kept.
        if (!axis.IsZero()) axis_ = axis;
        transformDirty_ = true;
    } else if (!std::strcmp(name, "tech_angle")) {
        angle_ = H::ParseReal(text);
        transformDirty_ = true;
    } else if (!std::strcmp(name, "default_width")) {
        defaultWidth_ = H::ParseReal(text);
    } else if (!std::strcmp(name, "default_height")) {
        defaultHeight_ = H::ParseReal(text);
    } else if (!std::strcmp(name, "default_depth")) {
        defaultDepth_ = H::ParseReal(text);
    } else if (!std::strcmp(name, "diff_group_id")) {
        diffGroup_ = H::ParseInt(text);
    } else if (!std::strcmp(name, "tech_enable")) {
        enabled_ = H::ParseBool(text);
    } else if (!std::strcmp(name, "is_local")) {
        NotityLocalSpace(H::ParseBool(text));
    } else {
        return false;
    }
    return true;
}

// An unknown name returns false and leaves out as it was.
bool CCParticleTechnique::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "name")) out = name_;
    else if (!std::strcmp(name, "particle_quota")) out = std::to_string(quota_);
    else if (!std::strcmp(name, "emitter_quota")) out = std::to_string(emitterQuota_);
    else if (!std::strcmp(name, "tech_pos")) out = H::FormatVec3(position_);
    else if (!std::strcmp(name, "tech_axis")) out = H::FormatVec3(axis_);
    else if (!std::strcmp(name, "tech_angle")) out = H::FormatReal(angle_);
    else if (!std::strcmp(name, "default_width")) out = H::FormatReal(defaultWidth_);
    else if (!std::strcmp(name, "default_height")) out = H::FormatReal(defaultHeight_);
    else if (!std::strcmp(name, "default_depth")) out = H::FormatReal(defaultDepth_);
    else if (!std::strcmp(name, "diff_group_id")) out = std::to_string(diffGroup_);
    else if (!std::strcmp(name, "tech_enable")) out = H::FormatBool(enabled_);
    else if (!std::strcmp(name, "is_local")) out = H::FormatBool(local_);
    else return false;
    return true;
}

// Each name here needs a branch in GetAttributeText, or writing leaves it out, and one in
// SetAttribute, or reading the file back warns about it.
std::vector<std::string> CCParticleTechnique::SavedSettingNames() const {
    return {"name",          "particle_quota", "emitter_quota", "tech_pos",      "tech_axis",   "tech_angle",
            "default_width", "default_height", "default_depth", "diff_group_id", "tech_enable", "is_local"};
}

CCParticleEmitter* CCParticleTechnique::CreateEmitter(const char* type) {
    CCParticleEmitter* emitter = CCParticleDataManager::SharedParticleDataMgr()->CreateEmitter(type, this);
    if (!emitter) return nullptr;
    emitter->SetParent(this);
    emitters_.push_back(emitter);
    // The new emitter may emit another one or be emitted itself, so Prepare has to work out the
    // emitted names again.
    emittedMarked_ = false;
    return emitter;
}

CCParticleAffector* CCParticleTechnique::CreateAffector(const char* type, int* index, bool sorted) {
    CCParticleAffector* affector = CCParticleDataManager::SharedParticleDataMgr()->CreateAffector(type, this);
    if (!affector) return nullptr;
    affector->SetParent(this);
    auto at = affectors_.end();
    if (sorted) {
        const int weight = affector->GetAffectorWeight();
        // Finds the first affector that is not lighter. Among weights 1, 3, 3, 5 a new 3 lands at
        // index 1, while a 6 finds none and goes to the end.
        at = std::find_if(affectors_.begin(), affectors_.end(),
                          [weight](const CCParticleAffector* a) { return a->GetAffectorWeight() >= weight; });
    }
    // Inserting can move the vector's storage, so the index is taken from the returned iterator.
    at = affectors_.insert(at, affector);
    if (index) *index = int(at - affectors_.begin());
    return affector;
}

CCParticleRenderer* CCParticleTechnique::CreateRender(const char* type) {
    CCParticleRenderer* renderer = CCParticleDataManager::SharedParticleDataMgr()->CreateRenderer(type, this);
    // The old renderer is still in place here, so an unregistered type doesn't cost the technique
    // the one it has.
    if (!renderer) return nullptr;
    SetRender(renderer);
    // SetRender passes on neither the quota nor the space, so a new renderer learns both here.
    renderer->NotifyParticleQuota(quota_);
    renderer->NotityLocalSpace(local_);
    return renderer;
}

// Deletes the current renderer before storing the new one, so the one already set must not be
// passed in again.
void CCParticleTechnique::SetRender(CCParticleRenderer* renderer) {
    DestoryRender();
    renderer_ = renderer;
    if (renderer_) renderer_->SetParent(this);
}

CCParticleEmitter* CCParticleTechnique::GetEmitter(int index) const {
    return index >= 0 && index < int(emitters_.size()) ? emitters_[size_t(index)] : nullptr;
}

// The first match wins and a null name matches nothing. Only the technique's own emitters are
// searched, not the copies made from them.
CCParticleEmitter* CCParticleTechnique::GetEmitter(const char* name) const {
    for (CCParticleEmitter* e : emitters_) {
        if (name && e->GetName() == name) return e;
    }
    return nullptr;
}

int CCParticleTechnique::IndexOfEmitter(const CCParticleEmitter* emitter) const {
    auto it = std::find(emitters_.begin(), emitters_.end(), emitter);
    return it == emitters_.end() ? -1 : int(it - emitters_.begin());
}

CCParticleAffector* CCParticleTechnique::GetAffector(int index) const {
    return index >= 0 && index < int(affectors_.size()) ? affectors_[size_t(index)] : nullptr;
}

CCParticleAffector* CCParticleTechnique::GetAffector(const char* name) const {
    for (CCParticleAffector* a : affectors_) {
        if (name && a->GetName() == name) return a;
    }
    return nullptr;
}

int CCParticleTechnique::IndexOfAffector(const CCParticleAffector* affector) const {
    auto it = std::find(affectors_.begin(), affectors_.end(), affector);
    return it == affectors_.end() ? -1 : int(it - affectors_.begin());
}

void CCParticleTechnique::DestoryEmitter(int index) {
    CCParticleEmitter* emitter = GetEmitter(index);
    if (!emitter) return;
    // Particles keep a pointer to their emitter; clear it for the living ones.
    for (CCParticle* p : active_) {
        if (p->emitter == emitter) p->emitter = nullptr;
    }
    emitters_.erase(emitters_.begin() + index);
    delete emitter;
    emittedMarked_ = false;
}

void CCParticleTechnique::DestoryAffector(int index) {
    CCParticleAffector* affector = GetAffector(index);
    if (!affector) return;
    affectors_.erase(affectors_.begin() + index);
    delete affector;
}

void CCParticleTechnique::DestoryAllEmitter() {
    // Living particles and copies go back first: none may point at a dead emitter.
    ResetData();
    // Release leaves the emitter pointer of a visual particle as it is, so particles in the free
    // list may still name an emitter that is about to be deleted.
    for (CCParticle* p : free_) p->emitter = nullptr;
    for (CCParticleEmitter* e : emitters_) delete e;
    emitters_.clear();
    activeEmitted_.clear();
    emittedFree_.clear();
    // This deletes the copies; the two lists that merely point to them have been emptied just
    // before.
    emittedPool_.clear();
    emittedNames_.clear();
    // Back to zero, so that Prepare can make copies for the next set of emitters.
    copiesMade_ = 0;
    emittedMarked_ = false;
}

void CCParticleTechnique::DestoryAllAffector() {
    for (CCParticleAffector* a : affectors_) delete a;
    affectors_.clear();
}

void CCParticleTechnique::DestoryRender() {
    delete renderer_;
    renderer_ = nullptr;
}

void CCParticleTechnique::SetVisualParticleQuota(int quota) {
    // Lowering the quota frees nothing: the pool keeps its size, living particles run on, and Emit
    // finds no room until enough of them are gone.
    quota_ = std::clamp(quota, 0, kMaxQuota);
    if (renderer_) renderer_->NotifyParticleQuota(quota_);
}

// EmitFrom reads this flag for each new particle; the ones already alive are not converted to the
// other space.
void CCParticleTechnique::NotityLocalSpace(bool local) {
    local_ = local;
    if (renderer_) renderer_->NotityLocalSpace(local);
}

void CCParticleTechnique::Prepare() {
    // Adds only what is lacking, as one more block: a pool of 50 with a quota of 80 gets a block
    // of 30. Existing blocks never move, so pointers and list links into them stay valid.
    if (poolSize_ < quota_) {
        const int added = quota_ - poolSize_;
        void* raw = ::operator new(size_t(added) * sizeof(CCParticle), std::align_val_t(kCacheLine));
        auto* block = static_cast<CCParticle*>(raw);
        for (int i = 0; i < added; ++i) free_.PushBack(new (&block[i]) CCParticle());
        blocks_.emplace_back(block);
        poolSize_ = quota_;
    }
    // An emitter counts as emitted when another emitter's emitted name equals its own, non-empty
    // name. If A emits "spark" and B is called "spark", B is marked and "spark" is listed once,
    // however many emitters name it. Emit then skips B itself and lets its copies work.
    if (!emittedMarked_) {
        emittedMarked_ = true;
        emittedNames_.clear();
        for (CCParticleEmitter* e : emitters_) {
            bool named = false;
            for (CCParticleEmitter* other : emitters_) {
                if (other != e && !e->GetName().empty() && other->GetEmittedName() == e->GetName()) named = true;
                if (other != e && !other->GetEmittedName().empty() &&
                    std::find(emittedNames_.begin(), emittedNames_.end(), other->GetEmittedName()) ==
                        emittedNames_.end())
                    emittedNames_.push_back(other->GetEmittedName());
            }
            e->SetEmitted(named);
        }
    }
    // No emitted names: nothing to divide the quota between.
    if (copiesMade_ >= emitterQuota_ || emittedNames_.empty()) return;
    // Integer division: a quota of 10 for 3 names gives 3 copies each and leaves one unused. A
    // quota below the number of names gives none.
    const size_t perName = size_t(emitterQuota_) / emittedNames_.size();
    activeEmitted_.reserve(size_t(emitterQuota_));
    for (const std::string& name : emittedNames_) {
        const CCParticleEmitter* source = GetEmitter(name.c_str());
        // A name without a matching emitter gets no copies, and its share is not passed on to the
        // other names.
        if (!source) continue;
        auto& pool = emittedPool_[name];
        auto& freeList = emittedFree_[name];
        freeList.reserve(perName);
        while (pool.size() < perName) {
            CCParticleEmitter* copy =
                CCParticleDataManager::SharedParticleDataMgr()->CreateEmitter(source->GetType().c_str(), this);
            if (!copy) break;
            copy->SetParent(this);
            // Release finds the free list by the copy's name, so that name has to match the key
            // used here and must not change later.
            source->CopyAttributesTo(copy);
            // The pool owns the copy; the free list and the active lists only point to it.
            pool.emplace_back(copy);
            freeList.push_back(copy);
            ++copiesMade_;
        }
    }
}

void CCParticleTechnique::UpdateTransforms() {
    if (transformDirty_) {
        // The rotation acts first, about the technique's own origin, and the result is then moved
        // to its position.
        local_transform_ = eng::Mat4::translation(position_.x, position_.y, position_.z) *
                           eng::Mat4::rotationAxis(axis_.x, axis_.y, axis_.z, angle_);
        transformDirty_ = false;
    }
    // Done on every call, since the system may have moved while the technique's own values stayed
    // the same.
    world_ = system_ ? system_->GetWorldTransform() * local_transform_ : local_transform_;
}

// Returns an active particle to the list it came from. The kind decides: an emitter particle is a
// whole CCParticleEmitter and goes back under its name, not into the pool of visual particles.
void CCParticleTechnique::Release(CCParticle* p) {
    // Must come before the particle is put on the free list, because the lists work by relinking
    // the particle itself.
    active_.Remove(p);
    if (p->kind == CCParticle::kEmitter) {
        auto* emitter = static_cast<CCParticleEmitter*>(p);
        emitter->ResetData();
        // The copy must leave this list too, or Emit would go on emitting from it after its
        // release.
        auto it = std::find(activeEmitted_.begin(), activeEmitted_.end(), emitter);
        if (it != activeEmitted_.end()) activeEmitted_.erase(it);
        emittedFree_[emitter->GetName()].push_back(emitter);
    } else {
        free_.PushBack(p);
    }
}

void CCParticleTechnique::Expire(float dt) {
    for (CCParticle* p = active_.Front(); p;) {
        // Read before p can be released, as Release relinks it into another list.
        CCParticle* next = p->listNext;
        if (p->liveForever) {
            p->timeToLive -= dt;
            // With a life of 2 and -0.5 left, the remainder is -0.5 and the new time 1.5; -4.5
            // gives the same, so a long step can skip whole lives. A life of 0 avoids the division
            // and starts again at 0.
            if (p->timeToLive < 0) {
                // The overshoot carries into the next life, so a life of T restarts every T seconds
                // whatever the step.
                p->timeToLive = p->totalTimeToLive > 0
                                    ? std::fmod(p->timeToLive, p->totalTimeToLive) + p->totalTimeToLive
                                    : p->totalTimeToLive;
            }
        } else if (dt > p->timeToLive) {
            // By returning true the renderer keeps the particle active, and its time is not
            // reduced here. Otherwise the renderer is told while the particle is still in the
            // active list, and only then is it released.
            if (!renderer_->FadeOutParticle(p, dt)) {
                renderer_->ParticleExpired(p);
                Release(p);
            }
        } else {
            // A particle with exactly dt left drops to 0 and stays for this update; the next step
            // above 0 expires it.
            p->timeToLive -= dt;
        }
        p = next;
    }
}

void CCParticleTechnique::Emit(float dt) {
    // Living particles can outnumber a quota that was lowered, hence the floor of 0. Emitter
    // copies are in the active list as well and use up quota.
    int room = std::max(quota_ - active_.Size(), 0);
    room = std::min(room, free_.Size());
    int total = 0;
    for (CCParticleEmitter* e : emitters_) {
        // Asked before the check for room, so the emitters are called even in an update that can't
        // start anything.
        if (!e->IsEmitted()) total += e->GetEmissionCount(dt);
    }
    for (CCParticleEmitter* e : activeEmitted_) total += e->GetEmissionCount(dt);
    if (room == 0 || total == 0) return;
    // Counts above the room are cut in proportion, so later emitters still get their share.
    const float share = total > room ? float(room) / float(total) : 1.0f;
    // Copies that come alive in this pass emit from the next update on.
    const size_t alive = activeEmitted_.size();
    for (CCParticleEmitter* e : emitters_) {
        // The cast rounds down. With room for 30 and counts of 40 and 20 the share is 0.5, so the
        // emitters start 20 and 10.
        if (!e->IsEmitted()) EmitFrom(e, int(float(e->countThisUpdate) * share), dt);
    }
    // Goes by index because EmitFrom can append to this vector, which would invalidate the end of
    // a range loop.
    for (size_t i = 0; i < alive && i < activeEmitted_.size(); ++i) {
        CCParticleEmitter* e = activeEmitted_[i];
        EmitFrom(e, int(float(e->countThisUpdate) * share), dt);
    }
}

void CCParticleTechnique::EmitFrom(CCParticleEmitter* emitter, int count, float dt) {
    if (count <= 0) return;
    // Spreads the starts over the step: dt 0.1 and 5 particles give offsets of 0, 0.02, 0.04, 0.06
    // and 0.08, so they form a trail instead of one clump.
    const float step = dt / float(count);
    float offset = 0;
    const std::string& emittedName = emitter->GetEmittedName();
    for (int i = 0; i < count; ++i) {
        CCParticle* p;
        if (!emittedName.empty()) {
            auto it = emittedFree_.find(emittedName);
            // With no copy left for this name, the rest of the count is dropped for this update.
            if (it == emittedFree_.end() || it->second.empty()) return;
            CCParticleEmitter* copy = it->second.back();
            it->second.pop_back();
            // A living copy is in two lists: here so that it emits, and in active_ so that it
            // moves and expires like any particle.
            activeEmitted_.push_back(copy);
            p = copy;
        } else {
            p = free_.PopFront();
            if (!p) return;
            p->kind = CCParticle::kVisual;
        }
        emitter->InitParticle(p);
        // An emitter copy stays in the technique's space. What it emits is transformed in its own
        // turn, so transforming the copy too would apply world_ twice.
        if (!local_ && p->kind == CCParticle::kVisual) {
            p->position = TransformPoint(world_, p->position);
            p->direction = TransformDirection(world_, p->direction);
        }
        if (!emitter->IsForceEmit()) p->position += p->direction * offset;
        // Runs after the transform and the offset, so affectors see the particle where it really
        // starts.
        for (CCParticleAffector* a : affectors_) {
            if (a->IsFitParticle(p)) a->InitParticle(p);
        }
        active_.PushBack(p);
        offset += step;
    }
}

void CCParticleTechnique::ApplyMotion(float dt) {
    // An emitter particle's position is its emitter position, so it carries
    // its emitter along.
    for (CCParticle* p : active_) {
        // Moves no longer than the particle still lives: with dt 0.1 and 0.05 left it travels for
        // 0.05. One with no time left stays where it is.
        if (p->timeToLive > 0) p->position += p->direction * std::min(dt, p->timeToLive);
    }
}

void CCParticleTechnique::Update(float dt) {
    Prepare();
    lastDt_ = dt;
    // Expire and the last step use renderer_ unchecked, so without a renderer nothing ages or is
    // emitted.
    if (poolSize_ == 0 || !renderer_) return;
    UpdateTransforms();
    // Expiring before emitting frees room for new particles in the same update, and those don't
    // age until the next one.
    Expire(dt);
    // Stopping holds back new particles only; the living ones still age, move and are shown.
    if (!stopEmitting_) Emit(dt);
    for (CCParticleAffector* a : affectors_) a->ProcessParticles(dt);
    ApplyMotion(dt);
    renderer_->UpdateParticleSystem(active_, dt);
}

void CCParticleTechnique::ResetData() {
    // These are the technique's own emitters; the living copies are reset in Release as the loop
    // below empties the active list. The pool and the copies stay for the next cycle.
    for (CCParticleEmitter* e : emitters_) e->ResetData();
    while (CCParticle* p = active_.Front()) Release(p);
    for (CCParticleAffector* a : affectors_) a->ResetData();
    if (renderer_) renderer_->ResetData();
}

void CCParticleTechnique::CopyAttributesTo(CCParticleTechnique* other) const {
    // Whatever other held is destroyed first, so it must be a different technique from this one.
    other->DestoryAllEmitter();
    other->DestoryAllAffector();
    other->DestoryRender();
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    if (renderer_) {
        if (CCParticleRenderer* renderer = manager->CreateRenderer(renderer_->GetType().c_str(), other)) {
            other->SetRender(renderer);
            renderer_->CopyAttributesTo(renderer);
        }
    }
    other->name_ = name_;
    other->defaultWidth_ = defaultWidth_;
    other->defaultHeight_ = defaultHeight_;
    other->defaultDepth_ = defaultDepth_;
    // The renderer is always told, even of a quota equal to the default.
    other->SetVisualParticleQuota(quota_);
    other->SetEmittedEmitterQuota(emitterQuota_);
    other->axis_ = axis_;
    other->angle_ = angle_;
    other->diffGroup_ = diffGroup_;
    other->position_ = position_;
    other->enabled_ = enabled_;
    other->transformDirty_ = true;
    other->NotityLocalSpace(local_);
    for (const CCParticleEmitter* e : emitters_) {
        CCParticleEmitter* copy = manager->CreateEmitter(e->GetType().c_str(), other);
        // A type that can't be created is left out of the copy, and the rest goes on.
        if (!copy) continue;
        copy->SetParent(other);
        e->CopyAttributesTo(copy);
        other->emitters_.push_back(copy);
    }
    // Appended in run order: sorting again would swap affectors of equal weight.
    for (const CCParticleAffector* a : affectors_) {
        CCParticleAffector* copy = manager->CreateAffector(a->GetType().c_str(), other);
        if (!copy) continue;
        copy->SetParent(other);
        a->CopyAttributesTo(copy);
        other->affectors_.push_back(copy);
    }
    // Living particles and emitted copies are not taken over; other makes its own in its next
    // Prepare.
    other->emittedMarked_ = false;
}
