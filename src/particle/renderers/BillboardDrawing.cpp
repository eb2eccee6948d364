// Billboards: one quad per visual particle, facing the camera or set
// directions, written into the render buffer and queued in clip space.
#include <algorithm>
#include <cmath>

#include "diag/Log.h"
#include "particle/ParticleTechnique.h"
#include "particle/renderers/BillboardRenderer.h"

namespace {

// The values run from 0 to 4 in this order, so reordering them changes what a stored type means.
// The Common kinds use the renderer's shared direction, and the Self kinds use the particle's own.
enum BillboardType { kPoint, kOrientedCommon, kOrientedSelf, kPerpendicularCommon, kPerpendicularSelf };

// left, right, top, bottom as fractions of width and height, by origin.
const float kCorners[9][4] = {
    {0, 1, 0, 1},      {-0.5f, 0.5f, 0, 1},      {-1, 0, 0, 1},
    {0, 1, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f, 0.5f}, {-1, 0, -0.5f, 0.5f},
    {0, 1, -1, 0},     {-0.5f, 0.5f, -1, 0},     {-1, 0, -1, 0},
};

}  // namespace

CCParticleRenderBuffer* CCBillboardParticleRenderer::GetRenderBuffer() {
    return CCParticleRenderBuffer::Ensure(buffer_, false, InTemplate(), GetMaterialType());
}

void CCBillboardParticleRenderer::NotifyParticleQuota(int quota) {
    if (quota > kMaxQuads) {
        CCLog(3, "CCBillboardParticleRenderer: quota %d cut to %d billboards", quota, kMaxQuads);
        quota = kMaxQuads;
    }
    CCParticleRenderer::NotifyParticleQuota(quota);
    CCParticleRenderBuffer* buffer = GetRenderBuffer();
    // Without a buffer bufferQuota_ stays as it was, so a later call with the same quota still
    // sizes the buffer once one exists.
    if (!buffer || quota == bufferQuota_) return;
    bufferQuota_ = quota;
    // A quad takes 4 vertices and 6 indices for its two triangles, so a quota of 100 asks for 400
    // and 600.
    buffer->NotitySizeChange(quota * 4, quota * 6);
}

void CCBillboardParticleRenderer::SetMaterialTexture(const char* name) {
    CCParticleRenderer::SetMaterialTexture(name);
    if (CCParticleRenderBuffer* buffer = GetRenderBuffer()) buffer->SetTexturePath(GetFullTextureName());
}

void CCBillboardParticleRenderer::SetMaterialType(int type) {
    CCParticleRenderer::SetMaterialType(type);
    if (CCParticleRenderBuffer* buffer = GetRenderBuffer()) buffer->SetMaterialType(type);
}

void CCBillboardParticleRenderer::Draw(const CCParticleList& active) {
    CCParticleRenderBuffer* buffer = buffer_.get();
    if (!buffer || !buffer->HasTexture()) return;
    // The vertex capacity is part of the limit because the loop writes straight into the buffer:
    // 400 vertices hold at most 100 quads.
    const int n = std::min({active.Size(), quota_, buffer->VertexCapacity() / 4});
    if (n <= 0) return;
    eng::Mat4 c = camera_;
    const eng::Mat4 w = technique_ ? technique_->GetWorldTransform() : eng::Mat4{};
    CCVec3 d = commonDirection_, u = commonUp_;
    if (technique_ && technique_->IsLocalSpace()) {
        // Camera, shared vectors and particle positions must be in one space. For a local
        // technique the camera is brought into its space; otherwise the shared vectors are turned
        // into world space.
        c = w.inverse() * c;
    } else {
        d = TransformDirection(w, d);
        u = TransformDirection(w, u);
    }
    const CCVec3 forward{c.m[8], c.m[9], c.m[10]};
    CCVec3 x, y;
    if (type_ == kPoint) {
        x = -CCVec3{c.m[0], c.m[1], c.m[2]};
        y = -CCVec3{c.m[4], c.m[5], c.m[6]};
    } else if (type_ == kPerpendicularCommon) {
        // Both axes come out perpendicular to d, so the quad faces along d whatever the camera
        // does. They are the same for the whole batch and are worked out once.
        x = u.Cross(d);
        y = d.Cross(x);
    }
    eng::V3F_C4B_T2F* v = buffer->Vertices();
    int quads = 0;
    for (CCParticle* p : active) {
        if (quads >= n) break;
        // Particles of other kinds are skipped without using up the limit, which counts quads
        // written.
        if (p->kind != CCParticle::kVisual) continue;
        if (type_ == kOrientedCommon) {
            y = d;
            // The quad's y axis is fixed and x is taken across the view, so the billboard swings
            // about y towards the camera.
            x = forward.Cross(y).Normalised();
        } else if (type_ == kOrientedSelf) {
            y = p->direction.Normalised();
            x = forward.Cross(y).Normalised();
        } else if (type_ == kPerpendicularSelf) {
            x = u.Cross(p->direction).Normalised();
            y = p->direction.Cross(x).Normalised();
        }
        CCVec3 ax = x, ay = y;
        if (p->rotation != 0) {
            // This axis is the quad's normal, so the rotation spins the quad within its own plane.
            const CCVec3 axis = ay.Cross(ax).Normalised();
            ax = RotateAbout(ax, axis, p->rotation);
            ay = RotateAbout(ay, axis, p->rotation);
        }
        // origin_ must be between 0 and 8. Entry 4 is the centre: a width of 10 reaches from -5 to
        // 5 along ax.
        const float* k = kCorners[origin_];
        const CCVec3 left = ax * (k[0] * p->width), right = ax * (k[1] * p->width);
        const CCVec3 top = ay * (k[2] * p->height), bottom = ay * (k[3] * p->height);
        const CCVec3 corners[4] = {p->position + left + top, p->position + right + top,
                                   p->position + right + bottom, p->position + left + bottom};
        // The left corner takes u1 because x is the negated camera axis for point billboards,
        // which puts that corner on the axis's positive side.
        const float us[4] = {p->u1, p->u0, p->u0, p->u1};
        const float vs[4] = {p->v0, p->v0, p->v1, p->v1};
        const uint8_t r = ParticleColourByte(p->colour.r), g = ParticleColourByte(p->colour.g);
        const uint8_t b = ParticleColourByte(p->colour.b), a = ParticleColourByte(p->colour.a);
        // v is not reset between particles, so the quads lie packed in the buffer even where
        // particles were skipped.
        for (int i = 0; i < 4; ++i, ++v) {
            v->x = corners[i].x, v->y = corners[i].y, v->z = corners[i].z;
            v->r = r, v->g = g, v->b = b, v->a = a;
            v->u = us[i], v->v = vs[i];
        }
        ++quads;
    }
    if (!quads) return;
    // Counts come from the quads written, which can be fewer than n, so stale vertices from an
    // earlier draw stay out.
    buffer->SetIndexCount(quads * 6);
    buffer->DrawBuffer(quads * 4, GetAddPowerRatio());
}
