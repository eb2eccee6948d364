/*
 * Turns a particle's age into a texture cell and writes that cell's corners into its u and v
 * fields. InitParticle stores a start frame on the particle, and EffectParticle works the current
 * step out afresh from the age, so no running counter is kept and uneven dt values cause no drift.
 * The grid size, the frame count and an optional list of frames come in through SetAttribute,
 * whose limits the frame maths relies on.
 */
#include "particle/affectors/TexAnimAffector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "particle/ParticleHelper.h"

namespace {

constexpr float kMinTimeStep = 0.001f;
// Grids beyond this many rows or columns are cut, so rows x columns stays an int.
constexpr int kMaxGrid = 4096;
constexpr int kMaxStartFrame = 1 << 24;

// The % operator keeps the sign of a, so a negative start frame would give a negative cell. With b
// = 4, -1 becomes 3 and -4 becomes 0. b must be positive.
int PositiveModulo(int a, int b) {
    const int r = a % b;
    return r < 0 ? r + b : r;
}

}  // namespace

bool CCParticleTexAnimAffector::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    // Rows and columns below 1 count as 1 and steps below 1 ms as 1 ms, so a
    // file can never make the frame maths divide by zero.
    if (!std::strcmp(name, "time_step")) {
        s_.timeStep = std::max(H::ParseReal(text), kMinTimeStep);
        // A NaN passes through std::max above, because its comparison with the minimum is false,
        // so it needs a test of its own.
        if (std::isnan(s_.timeStep)) s_.timeStep = kMinTimeStep;
    } else if (!std::strcmp(name, "amin_type")) {
        s_.type = H::ParseInt(text);
    } else if (!std::strcmp(name, "start_frame")) {
        s_.startFrame = std::clamp(H::ParseInt(text), -kMaxStartFrame, kMaxStartFrame);
    } else if (!std::strcmp(name, "random_start")) {
        s_.randomStart = H::ParseBool(text);
    } else if (!std::strcmp(name, "row_num")) {
        s_.rows = std::clamp(H::ParseInt(text), 1, kMaxGrid);
        // Changing the grid resets the frame count to the full grid. A shorter anim_num must
        // therefore come after row_num and col_num: 4 rows and 8 columns give 32, and anim_num can
        // then lower it to 30.
        s_.frames = s_.rows * s_.columns;
    } else if (!std::strcmp(name, "col_num")) {
        s_.columns = std::clamp(H::ParseInt(text), 1, kMaxGrid);
        s_.frames = s_.rows * s_.columns;
    } else if (!std::strcmp(name, "anim_num")) {
        s_.frames = std::max(H::ParseInt(text), 1);
    } else if (!std::strcmp(name, "anim_list")) {
        s_.list.clear();
        for (const std::string& item : H::SplitList(text ? text : "")) s_.list.push_back(H::ParseInt(item.c_str()));
    } else {
        return CCParticleAffector::SetAttribute(name, text);
    }
    return true;
}

bool CCParticleTexAnimAffector::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "time_step")) out = H::FormatReal(s_.timeStep);
    else if (!std::strcmp(name, "amin_type")) out = std::to_string(s_.type);
    else if (!std::strcmp(name, "start_frame")) out = std::to_string(s_.startFrame);
    else if (!std::strcmp(name, "random_start")) out = H::FormatBool(s_.randomStart);
    else if (!std::strcmp(name, "row_num")) out = std::to_string(s_.rows);
    else if (!std::strcmp(name, "col_num")) out = std::to_string(s_.columns);
    else if (!std::strcmp(name, "anim_num")) out = std::to_string(s_.frames);
    else if (!std::strcmp(name, "anim_list")) {
        out.clear();
        for (size_t i = 0; i < s_.list.size(); ++i) out += (i ? "|" : "") + std::to_string(s_.list[i]);
    } else {
        return CCParticleAffector::GetAttributeText(name, out);
    }
    return true;
}

std::vector<std::string> CCParticleTexAnimAffector::SavedSettingNames() const {
    auto names = CCParticleAffector::SavedSettingNames();
    // The order matters when settings are read back in sequence: anim_num stands after the grid
    // sizes, which would otherwise overwrite it.
    names.insert(names.end(), {"time_step", "amin_type", "start_frame", "random_start", "row_num", "col_num", "anim_num"});
    if (!s_.list.empty()) names.push_back("anim_list");
    return names;
}

void CCParticleTexAnimAffector::CopyOwnTo(CCParticleAffector* other) const {
    static_cast<CCParticleTexAnimAffector*>(other)->s_ = s_;
}

bool CCParticleTexAnimAffector::IsFitParticle(const CCParticle* p) const {
    return p->kind == CCParticle::kVisual && CCParticleAffector::IsFitParticle(p);
}

void CCParticleTexAnimAffector::InitParticle(CCParticle* p) {
    if (p->kind != CCParticle::kVisual) return;
    if (s_.randomStart) {
        // The random value is scaled to the frame count and truncated; the min keeps a product
        // that reaches frames on the last cell.
        p->texAnimStartFrame = std::min(int(CCParticleHelper::UnitRandom() * float(s_.frames)), s_.frames - 1);
    } else {
        p->texAnimStartFrame = s_.startFrame;
    }
}

void CCParticleTexAnimAffector::EffectParticle(CCParticle* p, float) {
    const float age = p->totalTimeToLive - p->timeToLive;
    const float steps = std::floor(std::max(age, 0.0f) / s_.timeStep);
    // Converting a float too large for an int is undefined, hence the cap before the cast.
    int step = steps < 1e9f ? int(steps) : 1000000000;  // with the start frame, still within an int
    const int length = s_.list.empty() ? s_.frames : int(s_.list.size());
    // Type 1 plays through once and holds; other types wrap in the modulo below. The start frame
    // is added after this cap, so 4 frames starting at 2 show 2, 3, 0, 1 and stay on 1.
    if (s_.type == 1) step = std::min(step, length - 1);
    int frame;
    if (s_.list.empty()) {
        frame = PositiveModulo(step + p->texAnimStartFrame, s_.frames);
    } else {
        // With a list the start frame plays no part. Entries are stored as parsed, so they are
        // clamped here to existing frames.
        frame = std::clamp(s_.list[size_t(PositiveModulo(step, length))], 0, s_.frames - 1);
    }
    // Cells are numbered along the rows. In a grid of 2 rows and 4 columns, frame 5 is column 1 of
    // row 1, giving u from 0.25 to 0.5 and v from 0.5 to 1.
    const int column = frame % s_.columns;
    const int row = frame / s_.columns;
    const float du = 1.0f / float(s_.columns), dv = 1.0f / float(s_.rows);
    p->u0 = float(column) * du;
    p->v0 = float(row) * dv;
    p->u1 = p->u0 + du;
    p->v1 = p->v0 + dv;
}
