/*
 * Turns text settings into emission counts and starting values for particles. GetEmissionCount
 * advances the clock and carries fractions from one update to the next, and InitParticle fills in
 * a new particle at the system's cycle phase. Settings and running state are kept apart: a reset
 * touches only the clock, carry, count and enabled flag, while a copy takes only the settings.
 * Cycle length, phase and speed scale come from the system above the technique, with fixed
 * fallbacks when there is none.
 */
#include "particle/ParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "particle/MyParticleSystem.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleTechnique.h"

namespace {

constexpr float kTinyCycle = 0.00001f;
// Caps one update's count before the float becomes an int, since converting a value that int
// cannot hold is undefined.
constexpr int kMaxForceCount = 65535;

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// kind is an inherited member, so it is set in the body and not in the initialiser list.
CCParticleEmitter::CCParticleEmitter(const char* type)
    : angle_(new DynamicAttributeFixed(20)),
      type_(type),
      liveTime_(new DynamicAttributeFixed(3)),
      width_(new DynamicAttributeFixed(64)),
      height_(new DynamicAttributeFixed(64)),
      depth_(new DynamicAttributeFixed(64)),
      allSize_(new DynamicAttributeFixed(64)),
      velocity_(new DynamicAttributeFixed(30)) {
    kind = kEmitter;
}

CCParticleEmitter::~CCParticleEmitter() = default;

// A slot holds the address of the owning pointer, not of the attribute, so it stays valid when the
// attribute is replaced.
CCParticleAttribute::DynSlotList CCParticleEmitter::DynSlots() {
    return {{"live_time", &liveTime_}, {"angle", &angle_},      {"width", &width_},       {"height", &height_},
            {"depth", &depth_},        {"all_xyz", &allSize_}, {"velocity", &velocity_}};
}

bool CCParticleEmitter::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (Is(name, "name")) {
        name_ = text ? text : "";
    } else if (Is(name, "emitted_name")) {
        emittedName_ = text ? text : "";
    } else if (Is(name, "direction")) {
        // A zero vector cannot be normalised, so it leaves the old direction and up_ in place. up_
        // is worked out again with a new direction because InitDirection turns the direction about
        // it.
        const CCVec3 d = H::ParseVec3(text);
        if (!d.IsZero()) {
            emitDirection_ = d.Normalised();
            up_ = emitDirection_.Perpendicular();
        }
    } else if (Is(name, "position")) {
        position = H::ParseVec3(text);
    } else if (Is(name, "emission_rate")) {
        rate_ = H::ParseReal(text);
    } else if (Is(name, "emitter_start_time")) {
        startTime_ = H::ParseReal(text);
    } else if (Is(name, "emitter_end_time")) {
        endTime_ = H::ParseReal(text);
    } else if (Is(name, "cycle_time")) {
        // The two times may come in either order: "3 1" gives start 1 and end 3. A single "2"
        // gives 0 to 2, because a value that is not read stays 0.
        float v[2] = {0, 0};
        H::ParseReals(text, v, 2);
        startTime_ = std::min(v[0], v[1]);
        endTime_ = std::max(v[0], v[1]);
    } else if (Is(name, "is_cycle")) {
        cycle_ = H::ParseBool(text);
        // Setting either value, even false, enables the emitter again; the clock is not set back
        // here.
        active_ = true;
    } else if (Is(name, "force_emit")) {
        forceEmit_ = H::ParseBool(text);
    } else if (Is(name, "live_forever")) {
        liveForeverSetting_ = H::ParseBool(text);
    } else if (Is(name, "start_color")) {
        startColour_ = H::ParseColour(text);
    } else if (Is(name, "end_color")) {
        endColour_ = H::ParseColour(text);
    } else if (Is(name, "emitter_color")) {
        startColour_ = endColour_ = H::ParseColour(text);
    } else if (Is(name, "use_all_size")) {
        useAllSize_ = H::ParseBool(text);
    } else {
        return CCParticleAttribute::SetAttribute(name, text);
    }
    return true;
}

// emitter_color reads back the start colour only, and cycle_time has no branch here, so it goes on
// to the base class.
bool CCParticleEmitter::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (Is(name, "name")) out = name_;
    else if (Is(name, "emitted_name")) out = emittedName_;
    else if (Is(name, "direction")) out = H::FormatVec3(emitDirection_);
    else if (Is(name, "position")) out = H::FormatVec3(position);
    else if (Is(name, "emission_rate")) out = H::FormatReal(rate_);
    else if (Is(name, "emitter_start_time")) out = H::FormatReal(startTime_);
    else if (Is(name, "emitter_end_time")) out = H::FormatReal(endTime_ < 0 ? CycleLength() : endTime_);
    else if (Is(name, "is_cycle")) out = H::FormatBool(cycle_);
    else if (Is(name, "force_emit")) out = H::FormatBool(forceEmit_);
    else if (Is(name, "live_forever")) out = H::FormatBool(liveForeverSetting_);
    else if (Is(name, "start_color") || Is(name, "emitter_color")) out = H::FormatColour(startColour_);
    else if (Is(name, "end_color")) out = H::FormatColour(endColour_);
    else if (Is(name, "use_all_size")) out = H::FormatBool(useAllSize_);
    else return CCParticleAttribute::GetAttributeText(name, out);
    return true;
}

// Leaves out cycle_time and emitter_color, since the start, end and colour names already cover
// what they set.
std::vector<std::string> CCParticleEmitter::SavedSettingNames() const {
    std::vector<std::string> names = {"name",         "emitted_name", "direction",   "position",
                                      "emission_rate", "emitter_start_time"};
    // The end time follows the system's cycle length until one is given.
    if (endTime_ >= 0) names.push_back("emitter_end_time");
    for (const char* n : {"is_cycle", "force_emit", "live_forever", "start_color", "end_color", "use_all_size"})
        names.push_back(n);
    return names;
}

// Without a technique or a system, the emitter acts as in a cycle of length 3, at phase 0 and
// speed scale 1, so these three helpers also work before a parent is set.
float CCParticleEmitter::CycleLength() const {
    const CCMyParticleSystem* system = technique_ ? technique_->GetParentSystem() : nullptr;
    return system ? system->GetCycleTotalTime() : 3.0f;
}

float CCParticleEmitter::Phase() const {
    const CCMyParticleSystem* system = technique_ ? technique_->GetParentSystem() : nullptr;
    return system ? system->CyclePhase() : 0.0f;
}

float CCParticleEmitter::SpeedScale() const {
    const CCMyParticleSystem* system = technique_ ? technique_->GetParentSystem() : nullptr;
    return system ? system->GetScaleSpeed() : 1.0f;
}

int CCParticleEmitter::GetEmissionCount(float dt) {
    countThisUpdate = 0;
    if (!active_) return 0;
    const float cycle = CycleLength();
    // A dt of 7 in a cycle of 3 moves the clock by 1, though the count below still uses the full
    // 7.
    const bool tinyCycle = cycle < kTinyCycle;
    // The length is tested first: a modulo by a tiny cycle gives NaN clocks.
    time_ += tinyCycle ? dt : std::fmod(dt, cycle);
    // A forced emitter fires once: it waits for the start time, takes the rate itself as the count
    // (12.7 gives 12) and disables itself. This stands before the tiny-cycle return, so the burst
    // also works with a cycle of 0.
    if (forceEmit_) {
        if (time_ < startTime_) return 0;
        active_ = false;
        countThisUpdate = int(std::clamp(rate_, 0.0f, float(kMaxForceCount)));
        return countThisUpdate;
    }
    if (tinyCycle) return 0;
    const float end = endTime_ < 0 ? cycle : endTime_;
    if (time_ >= startTime_ && time_ <= end) {
        // The fraction is kept so that slow rates still emit. With rate 10 and dt 0.25, wanted is
        // 2.5: 2 are emitted and 0.5 is carried, then the next update has 3.0 and emits 3. A
        // negative product counts as 0, so the carry never goes below 0.
        const float wanted = dt * rate_ + carry_;
        const float whole = std::floor(std::max(wanted, 0.0f));
        carry_ = std::max(wanted, 0.0f) - whole;
        countThisUpdate = int(std::min(whole, float(kMaxForceCount)));
    }
    // The restart drops any overshoot: a clock of 3.2 in a cycle of 3 becomes 0, not 0.2.
    if (time_ > cycle) {
        if (cycle_) time_ = 0;
        else active_ = false;
    }
    return countThisUpdate;
}

CCVec3 CCParticleEmitter::Deviate(const CCVec3& base, const CCVec3& up, float spread) const {
    // Returning early draws no random number, so a zero spread does not shift the shared random
    // sequence.
    if (spread == 0) return base;
    return RotateAbout(base, up, CCParticleHelper::UnitRandom() * spread);
}

void CCParticleEmitter::InitDirection(CCParticle* p) {
    p->direction = Deviate(emitDirection_, up_, Eval(angle_, Phase(), 0));
}

void CCParticleEmitter::InitParticle(CCParticle* p) {
    const float phase = Phase();
    p->emitter = this;
    p->liveForever = liveForeverSetting_;
    p->u0 = p->v0 = 0;
    p->u1 = p->v1 = 1;
    p->rendererSlot = -1;
    InitPosition(p);
    InitDirection(p);
    // From here on direction holds the velocity, so this must follow InitDirection, which sets the
    // unscaled direction.
    p->direction = p->direction * (Eval(velocity_, phase, 0) * SpeedScale());
    if (startColour_ == endColour_) {
        p->colour = startColour_;
    } else {
        // Each channel draws its own random number, so the result may lie off the straight blend
        // of the two colours. A channel from 0.2 to 0.6 with a draw of 0.5 gives 0.4.
        auto mix = [](float a, float b) { return a + (b - a) * CCParticleHelper::UnitRandom(); };
        p->colour.r = mix(startColour_.r, endColour_.r);
        p->colour.g = mix(startColour_.g, endColour_.g);
        p->colour.b = mix(startColour_.b, endColour_.b);
        p->colour.a = mix(startColour_.a, endColour_.a);
    }
    p->timeToLive = p->totalTimeToLive = Eval(liveTime_, phase, 3);
    // One evaluation feeds all three sides, so even a random size keeps them equal; the other
    // branch evaluates each side on its own.
    if (useAllSize_) {
        const float defaultSize = technique_ ? technique_->GetDefaultWidth() : 64;
        p->width = p->height = p->depth = Eval(allSize_, phase, defaultSize);
    } else {
        p->width = Eval(width_, phase, technique_ ? technique_->GetDefaultWidth() : 64);
        p->height = Eval(height_, phase, technique_ ? technique_->GetDefaultHeight() : 64);
        p->depth = Eval(depth_, phase, technique_ ? technique_->GetDefaultDepth() : 64);
    }
}

void CCParticleEmitter::ResetData() {
    active_ = true;
    time_ = 0;
    carry_ = 0;
    countThisUpdate = 0;
}

// The clock, carry, enabled flag, emitted flag, type and parent of other stay as they are. A new
// setting must be added here by hand, or copies will miss it.
void CCParticleEmitter::CopyAttributesTo(CCParticleEmitter* other) const {
    other->name_ = name_;
    other->emittedName_ = emittedName_;
    other->emitDirection_ = emitDirection_;
    other->up_ = up_;
    other->position = position;
    other->rate_ = rate_;
    other->startTime_ = startTime_;
    other->endTime_ = endTime_;
    other->cycle_ = cycle_;
    other->forceEmit_ = forceEmit_;
    other->liveForeverSetting_ = liveForeverSetting_;
    other->startColour_ = startColour_;
    other->endColour_ = endColour_;
    other->useAllSize_ = useAllSize_;
    CopyDynAttributesTo(other);
}
