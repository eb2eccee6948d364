// Loading a packed sprite animation by animation: only the pictures the
// requested animations show are decoded, and an animation nobody uses any
// more is dropped after the delay release time, with the pictures only it used.
#include <algorithm>

#include "diag/Log.h"
#include "eng/Clock.h"
#include "eng/FrameAnimation.h"
#include "eng/Texture2D.h"
#include "sprite/CCResCsprite.h"
#include "sprite/CCResCspriteManager.h"

namespace {

// Whole milliseconds of the engine clock, the scale of release_due_ and of the manager's queue.
// UpdateImple divides the same clock the same way, so both sides compare like values.
uint64_t EngineMs() {
    return eng::Clock::get().nowMicros() / 1000;
}

}  // namespace

// Returns true when the answer is known now, and then leaves the listener unregistered:
// AsyncAnimatinLoad delivers it by a delayed call. On false the listener sits in anim_listeners_
// under id.
bool CCResCsprite::RequestAnimation(uint64_t id, const std::string& name, Listner* listener) {
    if (GetLoadState() == RES_STATE_FAILED) return true;
    // The stage test must come first. Before IndexRecords has run, index_ is empty, Resolve finds
    // nothing, and IsSettled would call every name that is not built settled.
    if (stage_ >= kIndexed && IsSettled(name)) return true;
    if (requested_.count(name)) {
        anim_listeners_[id] = AnimListener{name, listener};
        return false;
    }
    AddAnimatinPresentRequest(name);
    switch (GetLoadState()) {
        case RES_STATE_IDLE:
            // Registered before the load starts, so a load that ends early still finds the
            // listener.
            anim_listeners_[id] = AnimListener{name, listener};
            PrepareResAsync();
            return false;
        case RES_STATE_LOADING:
            anim_listeners_[id] = AnimListener{name, listener};
            return false;
        case RES_STATE_PREPARED:
            Present();
            break;
        default:
            PresentAnimations();
            break;
    }
    // Present() or PresentAnimations() may have built the animation or failed the object during
    // this call. The listener was not registered until here, so TellSettledListeners could not
    // tell it as well as the delayed call.
    if (GetLoadState() == RES_STATE_FAILED || (stage_ >= kIndexed && IsSettled(name))) return true;
    anim_listeners_[id] = AnimListener{name, listener};
    return false;
}

// Can run repeatedly: indexing happens once, and later calls only submit pictures that are neither
// decoded nor in a job. If two requested animations both show picture 3, it enters missing once.
void CCResCsprite::PresentAnimations() {
    if (!ParseFile()) return;
    if (stage_ == kNotStarted) {
        IndexRecords();
        stage_ = kIndexed;
    }
    std::vector<uint32_t> missing;
    for (const std::string& name : requested_) {
        const std::string record = Resolve(name);
        auto range = images_of_.equal_range(record);
        for (auto it = range.first; !record.empty() && it != range.second; ++it) {
            const uint32_t image = it->second;
            if (!textures_[image] && !decoding_.count(image) &&
                std::find(missing.begin(), missing.end(), image) == missing.end())
                missing.push_back(image);
        }
    }
    if (!missing.empty()) SubmitJob(missing);
    // Animations whose pictures were already in are built here without waiting for the new job.
    // kAllBuilt covers the requested names, not the whole file.
    stage_ = BuildRequested() ? kAllBuilt : kDecoding;
    TellSettledListeners();
}

// Maps each record name and mirror name to its record and pictures. When a name occurs twice, the
// first record keeps it, and its picture list is not filled again.
void CCResCsprite::IndexRecords() {
    for (size_t r = 0; r < file_.animations.size(); ++r) {
        const csprite::AnimationRecord& record = file_.animations[r];
        std::vector<std::string> names{record.name};
        if (record.mirror) {
            names.push_back(record.mirrorName);
            mirror_names_.insert(record.mirrorName);
        }
        for (const std::string& name : names) {
            if (index_.count(name)) continue;
            index_[name] = r;
            // The set removes repeats within one record: frames showing pictures 4, 4, 5 give two
            // entries in images_of_, not three.
            std::set<uint32_t> used;
            for (const csprite::FrameRecord& frame : record.frames) used.insert(frame.image);
            for (uint32_t image : used) images_of_.emplace(name, image);
        }
    }
}

// A record or mirror name wins over an alias of the same name. Aliases are followed one step only:
// with "run" pointing to "walk", "run" gives "walk" if "walk" is indexed, but an alias whose
// target is itself just an alias is passed over.
std::string CCResCsprite::Resolve(const std::string& name) const {
    if (index_.count(name)) return name;
    for (const csprite::AliasRecord& alias : file_.aliases)
        if (alias.alias == name && index_.count(alias.target)) return alias.target;
    return std::string();
}

bool CCResCsprite::ImagesReady(const std::string& record) const {
    auto range = images_of_.equal_range(record);
    for (auto it = range.first; it != range.second; ++it)
        if (!textures_[it->second]) return false;
    return true;
}

// Settled means nothing is left to wait for: the name is built, or the file does not know it. An
// unknown name therefore ends its request instead of holding it forever.
bool CCResCsprite::IsSettled(const std::string& name) const {
    return animations_.count(name) != 0 || Resolve(name).empty();
}

bool CCResCsprite::BuildRequested() {
    bool all = true;
    for (const std::string& name : requested_) {
        const std::string record = Resolve(name);
        // Unknown names are skipped without clearing all, otherwise one bad request would keep the
        // stage at kDecoding.
        if (record.empty()) continue;
        if (!animations_.count(record)) {
            if (!ImagesReady(record)) {
                all = false;
                continue;
            }
            BuildRecord(index_.at(record), mirror_names_.count(record) != 0);
        }
        // The animation is built under its record name, then entered under the requested alias
        // too, as IsSettled looks for the name exactly as requested.
        auto built = animations_.find(record);
        if (built != animations_.end() && name != record && !animations_.count(name))
            RegisterAnimation(name, built->second);
    }
    return all;
}

void CCResCsprite::RemoveBackAnimatinByName(const std::string& name) {
    if (!IsAnimationWise() || name.empty()) return;
    const std::string record = Resolve(name);
    if (record.empty()) return;
    // Each name in animations_ accounts for one reference. An animation entered as "walk" and
    // "run" has a count of 2 when nobody else uses it, and 3 means an outside holder.
    auto it = animations_.find(record);
    // Someone besides this object still holds it.
    if (it != animations_.end() && it->second->retainCount() > NamesOf(it->second)) return;
    const uint64_t due = EngineMs() + static_cast<uint64_t>(GetDelayReleaseTime() > 0 ? GetDelayReleaseTime() : 0);
    // Keyed by record, so a later call replaces the due time. With a delay of 500, calls at 1000
    // and 1300 leave 1800 here; the queue entry for 1500 still fires, but the clean finds 1800 and
    // waits.
    release_due_[record] = due;
    if (auto* manager = dynamic_cast<CCResCspriteManager*>(GetManager()))
        manager->AddAToAnimatonTimedAReleaseQueue(this, due);
}

void CCResCsprite::DelayDeleteAnimatinClean(uint64_t now_ms) {
    std::set<uint32_t> freed_images;
    for (auto due = release_due_.begin(); due != release_due_.end();) {
        // Strictly past due, matching the manager's loop: an entry due at 1500 goes at 1501 or
        // later.
        if (due->second >= now_ms) {
            ++due;
            continue;
        }
        const std::string record = due->first;
        due = release_due_.erase(due);
        auto it = animations_.find(record);
        if (it != animations_.end()) {
            eng::FrameAnimation* anim = it->second;
            // Held from outside again since it was scheduled. Its due entry is already gone, so it
            // stays until RemoveBackAnimatinByName schedules it anew.
            if (anim->retainCount() > NamesOf(anim)) continue;
            // Drops the record name and all aliases of this animation together, releasing one
            // reference per name, so no entry is left pointing at a freed animation.
            for (auto entry = animations_.begin(); entry != animations_.end();) {
                if (entry->second != anim) {
                    ++entry;
                    continue;
                }
                requested_.erase(entry->first);
                entry = animations_.erase(entry);
                anim->release();
            }
        }
        // Also drops requests that were never built, such as an alias still waiting, so
        // BuildRequested does not bring the record back.
        for (auto name = requested_.begin(); name != requested_.end();)
            name = Resolve(*name) == record ? requested_.erase(name) : std::next(name);
        auto range = images_of_.equal_range(record);
        for (auto image = range.first; image != range.second; ++image) freed_images.insert(image->second);
    }
    if (freed_images.empty()) return;
    // Pictures a built animation still shows stay.
    for (auto& [name, anim] : animations_) {
        auto range = images_of_.equal_range(Resolve(name));
        for (auto image = range.first; image != range.second; ++image) freed_images.erase(image->second);
    }
    for (uint32_t image : freed_images) {
        eng::Texture2D*& texture = textures_[image];
        // A count of 1 is this object's own reference; anything higher means another holder still
        // uses the texture.
        if (!texture || texture->retainCount() > 1) continue;
        texture->release();
        texture = nullptr;
    }
    if (animations_.empty() && TextureCount() > 0)
        CCLog(5, "DelayDeleteAnimatinClean waring %s", GetName().c_str());
    if (!requested_.empty() || stage_ == kNotStarted) return;
    // The record index stays valid, so a later request starts from finding its missing pictures.
    stage_ = kIndexed;
}
