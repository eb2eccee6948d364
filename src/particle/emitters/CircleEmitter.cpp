/*
 * Places particles on an ellipse by choosing an angle, laying the point in one of three planes and
 * rotating it from the y axis onto the normal. The angle is either random or advanced by a fixed
 * step from particle to particle. InitPosition leaves the rotated offset in lastOffset_, and
 * InitDirection may reuse it as an outward heading, so the position has to be set before the
 * direction of the same particle.
 */
#include "particle/emitters/CircleEmitter.h"

#include <cmath>
#include <cstring>

#include "particle/ParticleHelper.h"

namespace {

// The rotation taking the unit y axis onto normal (unit length).
eng::Mat4 RotationFromY(const CCVec3& normal) {
    const CCVec3 y{0, 1, 0};
    const float c = y.Dot(normal);
    // Near the two poles the cross product below shrinks to nothing and gives no usable axis.
    // Pointing along y needs no turn, and pointing against it needs a half turn, for which x
    // serves as a perpendicular axis.
    if (c > 0.999999f) return eng::Mat4();
    if (c < -0.999999f) return eng::Mat4::rotationAxis(1, 0, 0, 180);
    // For the normal (1, 0, 0) the dot product is 0, so this turns 90 degrees about (0, 0, -1),
    // which takes y onto x.
    const CCVec3 axis = y.Cross(normal);
    return eng::Mat4::rotationAxis(axis.x, axis.y, axis.z, std::acos(c) * 180.0f / 3.14159265358979f);
}

}  // namespace

bool CCParticleCircleEmitter::SetAttribute(const char* name, const char* text) {
    using H = CCParticleHelper;
    if (!std::strcmp(name, "circle_radius")) circle_.xRadius = circle_.zRadius = H::ParseReal(text);
    else if (!std::strcmp(name, "circle_x_radius")) circle_.xRadius = H::ParseReal(text);
    else if (!std::strcmp(name, "circle_z_radius")) circle_.zRadius = H::ParseReal(text);
    else if (!std::strcmp(name, "circle_random")) circle_.random = H::ParseBool(text);
    else if (!std::strcmp(name, "circle_step")) circle_.step = H::ParseReal(text);
    else if (!std::strcmp(name, "circle_angle")) circle_.angle = H::ParseReal(text);
    else if (!std::strcmp(name, "circle_normal")) {
        const CCVec3 n = H::ParseVec3(text);
        if (!n.IsZero()) circle_.normal = n.Normalised();
    } else if (!std::strcmp(name, "circle_auto_dir")) circle_.autoDirection = H::ParseBool(text);
    else if (!std::strcmp(name, "axis_type")) circle_.axisType = H::ParseInt(text);
    else return CCParticleEmitter::SetAttribute(name, text);
    return true;
}

bool CCParticleCircleEmitter::GetAttributeText(const char* name, std::string& out) const {
    using H = CCParticleHelper;
    // The name circle_radius sets both radii but reads back just the x radius, so an ellipse
    // survives saving through the two separate names.
    if (!std::strcmp(name, "circle_x_radius") || !std::strcmp(name, "circle_radius")) out = H::FormatReal(circle_.xRadius);
    else if (!std::strcmp(name, "circle_z_radius")) out = H::FormatReal(circle_.zRadius);
    else if (!std::strcmp(name, "circle_random")) out = H::FormatBool(circle_.random);
    else if (!std::strcmp(name, "circle_step")) out = H::FormatReal(circle_.step);
    else if (!std::strcmp(name, "circle_angle")) out = H::FormatReal(circle_.angle);
    else if (!std::strcmp(name, "circle_normal")) out = H::FormatVec3(circle_.normal);
    else if (!std::strcmp(name, "circle_auto_dir")) out = H::FormatBool(circle_.autoDirection);
    else if (!std::strcmp(name, "axis_type")) out = std::to_string(circle_.axisType);
    else return CCParticleEmitter::GetAttributeText(name, out);
    return true;
}

std::vector<std::string> CCParticleCircleEmitter::SavedSettingNames() const {
    auto names = CCParticleEmitter::SavedSettingNames();
    names.insert(names.end(), {"circle_x_radius", "circle_z_radius", "circle_random", "circle_step", "circle_angle",
                               "circle_normal", "circle_auto_dir", "axis_type"});
    return names;
}

void CCParticleCircleEmitter::CopyAttributesTo(CCParticleEmitter* other) const {
    CCParticleEmitter::CopyAttributesTo(other);
    if (auto* circle = dynamic_cast<CCParticleCircleEmitter*>(other)) circle->circle_ = circle_;
}

void CCParticleCircleEmitter::ResetData() {
    CCParticleEmitter::ResetData();
    // Makes the next stepped particle begin at circle_.angle again instead of continuing from the
    // old angle.
    started_ = false;
}

void CCParticleCircleEmitter::InitPosition(CCParticle* p) {
    if (circle_.random) {
        currentAngle_ = CCParticleHelper::RangeRandom(0, 360);
    } else if (!started_) {
        // The first stepped particle takes the start angle itself, with no step added.
        currentAngle_ = circle_.angle;
        started_ = true;
    } else {
        currentAngle_ += circle_.step;
        // Wrapping keeps the angle small over a long run. From 0 with a step of 100 the angles are
        // 0, 100, 200, 300 and 40. One subtraction is enough for steps up to 360.
        if (currentAngle_ > 360) currentAngle_ -= 360;
    }
    const float radians = currentAngle_ * 3.14159265358979f / 180.0f;
    const float a = std::cos(radians) * circle_.xRadius, b = std::sin(radians) * circle_.zRadius;
    CCVec3 offset;
    // Type 2 lays the ellipse in the xy plane, type 1 in xz and other values in yz. This is before
    // the turn onto the normal, which does nothing for the default normal along y.
    if (circle_.axisType == 2) offset = {a, b, 0};
    else if (circle_.axisType == 1) offset = {a, 0, b};
    else offset = {0, a, b};
    lastOffset_ = TransformDirection(RotationFromY(circle_.normal), offset);
    p->position = position + lastOffset_;
}

void CCParticleCircleEmitter::InitDirection(CCParticle* p) {
    // With both radii at zero the offset has no direction to normalise, so the base class picks
    // the heading.
    if (circle_.autoDirection && !lastOffset_.IsZero()) p->direction = lastOffset_.Normalised();
    else CCParticleEmitter::InitDirection(p);
}
