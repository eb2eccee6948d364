// Trails: a ring of elements per particle slot, extended behind the moving
// particle at whole segment lengths, faded, and built into a strip of quads.
#include <algorithm>
#include <cmath>

#include "particle/ParticleTechnique.h"
#include "particle/renderers/RibbonRenderer.h"

// Callers go through here and test for null, except Build, which uses buffer_ directly and so must
// run only after Draw has obtained the buffer.
CCParticleRenderBuffer* CCRibbonParticleRenderer::GetRenderBuffer() {
    return CCParticleRenderBuffer::Ensure(buffer_, true, InTemplate(), GetMaterialType());
}

// The base class goes first because the path given to the buffer is read back through
// GetFullTextureName.
void CCRibbonParticleRenderer::SetMaterialTexture(const char* name) {
    CCParticleRenderer::SetMaterialTexture(name);
    if (CCParticleRenderBuffer* buffer = GetRenderBuffer()) buffer->SetTexturePath(GetFullTextureName());
}

void CCRibbonParticleRenderer::SetMaterialType(int type) {
    CCParticleRenderer::SetMaterialType(type);
    if (CCParticleRenderBuffer* buffer = GetRenderBuffer()) buffer->SetMaterialType(type);
}

// Empties all trails and drops ownership. Particles keep their rendererSlot, so the next pass of
// Draw marks their chains as owned again.
void CCRibbonParticleRenderer::Rebuild() {
    elements_.assign(static_cast<size_t>(chains_) * maxElements_, Element{});
    chainList_.assign(chains_, Chain{});
    // Each chain gets its own run of elements_: with 50 elements per chain, chain 2 covers 100 to
    // 149.
    for (int i = 0; i < chains_; ++i) chainList_[i].first = i * maxElements_;
    // Sized for full chains, two vertices per element. The largest setting, 50 chains of 200
    // elements, gives 20000 vertices, within reach of the 16-bit indices Build writes.
    const int vertices = 2 * chains_ * maxElements_, indices = 6 * chains_ * maxElements_;
    if (CCParticleRenderBuffer* buffer = GetRenderBuffer();
        buffer && (vertices != bufferVertices_ || indices != bufferIndices_)) {
        buffer->NotitySizeChange(vertices, indices);
        bufferVertices_ = vertices;
        bufferIndices_ = indices;
    }
    rebuild_ = false;
}

// The newest element is at head and the oldest at tail, going up through the ring; head is -1 when
// empty. In a ring of 50, head 49 and tail 1 hold slots 49, 0 and 1: 1 + 50 - 49 + 1 = 3.
int CCRibbonParticleRenderer::Count(const Chain& c) const {
    if (c.head < 0) return 0;
    return c.tail >= c.head ? c.tail - c.head + 1 : c.tail + maxElements_ - c.head + 1;
}

int CCRibbonParticleRenderer::GetElementCount(int chain) const {
    return chain >= 0 && chain < static_cast<int>(chainList_.size()) ? Count(chainList_[chain]) : 0;
}

// Neither index is checked: the chain must exist and k must be below GetElementCount(chain).
CCVec3 CCRibbonParticleRenderer::GetElementPosition(int chain, int k) const {
    const Chain& c = chainList_[chain];
    return elements_[c.first + (c.head + k) % maxElements_].position;
}

void CCRibbonParticleRenderer::AddElement(Chain& c, const CCVec3& p) {
    if (c.head < 0) {
        c.head = c.tail = maxElements_ - 1;
    } else {
        c.head = c.head == 0 ? maxElements_ - 1 : c.head - 1;
        // A full ring has its head step onto the tail. With 50 slots, head 0 and tail 49 become
        // head 49 and tail 48, still 50 elements.
        if (c.head == c.tail) c.tail = c.tail == 0 ? maxElements_ - 1 : c.tail - 1;  // the oldest goes
    }
    Element& e = elements_[c.first + c.head];
    e = Element{};
    e.position = p;
    e.colour = colour_;
    e.width = width_;
}

// The last element stays, so Extend measures on from it instead of starting a new trail.
void CCRibbonParticleRenderer::RemoveElement(Chain& c) {
    if (c.head < 0 || c.head == c.tail) return;
    c.tail = c.tail == 0 ? maxElements_ - 1 : c.tail - 1;
}

void CCRibbonParticleRenderer::Extend(Chain& c) {
    if (c.head < 0) {
        AddElement(c, c.owner);
        return;
    }
    const CCVec3 d = c.owner - elements_[c.first + c.head].position;
    const float length = d.Length();
    const float segment = GetSegmentLength();
    if (length < segment) return;
    // The trail ends one to two segments behind the particle. With 2.56 per segment, a distance of
    // 10 gives floor(3.9) - 1 = 2 new elements, at 5.12 and 2.56 behind it.
    const int n = std::min(static_cast<int>(std::floor(length / segment)) - 1, maxElements_ - 1);
    const CCVec3 unit = d.Normalised();
    // The farthest point goes in first, so that the one nearest the particle ends up as head.
    for (int k = 0; k < n; ++k) AddElement(c, c.owner - unit * (static_cast<float>(n - k) * segment));
}

// Ages the elements of each owned chain, then writes their vertices and indices. It must run once
// per draw, since each run takes another dt off colour and width.
void CCRibbonParticleRenderer::Build(float dt) {
    eng::V3F_C4B_T2F* v = buffer_->Vertices();
    uint16_t* idx = buffer_->Indices();
    int vertices = 0, indices = 0;
    for (Chain& c : chainList_) {
        if (!c.owned) continue;
        const int count = Count(c);
        if (count < 2) continue;
        // Texture coordinates by the distance along the chain from its head.
        float total = 0;
        for (int k = 1; k < count; ++k) total += (At(c, k).position - At(c, k - 1).position).Length();
        float s = 0;
        for (int k = 0; k < count; ++k) {
            if (k) s += (At(c, k).position - At(c, k - 1).position).Length();
            // Runs from 0 at the head to 1 at the tail; the other branch avoids dividing by a
            // length near zero.
            const float t = total > 0.001f ? s / total : s * total;
            Element& e = At(c, k);
            // Direction 0 runs v along the trail and 1 runs u along it; with another value the
            // coordinates stay as they were.
            if (uvDirection_ == 0) e.ua = 0, e.va = t, e.ub = 1, e.vb = t;
            else if (uvDirection_ == 1) e.ua = t, e.va = 0, e.ub = t, e.vb = 1;
            // changeColour_ is a loss per second: at the default alpha rate of 1, an alpha of 1
            // reaches 0 after one second.
            e.colour.r = std::clamp(e.colour.r - changeColour_.r * dt, 0.f, 1.f);
            e.colour.g = std::clamp(e.colour.g - changeColour_.g * dt, 0.f, 1.f);
            e.colour.b = std::clamp(e.colour.b - changeColour_.b * dt, 0.f, 1.f);
            e.colour.a = std::clamp(e.colour.a - changeColour_.a * dt, 0.f, 1.f);
            e.width -= changeWidth_ * dt;
        }
        for (int k = 0; k < count; ++k) {
            const Element& e = At(c, k);
            CCVec3 side;
            if (count >= 3) {
                // Inner elements take the direction between both neighbours, which smooths bends;
                // the ends have one neighbour. Crossing with z turns a trail along x sideways
                // along y.
                const CCVec3 dir = k == 0           ? At(c, 1).position - e.position
                                   : k == count - 1 ? e.position - At(c, k - 1).position
                                                    : At(c, k + 1).position - At(c, k - 1).position;
                side = dir.Cross(CCVec3{0, 0, 1}).Normalised();
            }
            const CCVec3 offset = side * (e.width * 0.5f);
            const CCVec3 a = e.position - offset, b = e.position + offset;
            const uint8_t r = ParticleColourByte(e.colour.r), g = ParticleColourByte(e.colour.g);
            const uint8_t bl = ParticleColourByte(e.colour.b), al = ParticleColourByte(e.colour.a);
            v[vertices] = eng::V3F_C4B_T2F{a.x, a.y, a.z, r, g, bl, al, e.ua, e.va};
            v[vertices + 1] = eng::V3F_C4B_T2F{b.x, b.y, b.z, r, g, bl, al, e.ub, e.vb};
            vertices += 2;
            // The first element only starts the strip, so no quad joins one chain to the next.
            if (k) {
                const auto gv = static_cast<uint16_t>(vertices);
                // gv is already past this pair. At the second element of the first chain it is 4,
                // giving triangles 0, 1, 2 and 1, 3, 2.
                const uint16_t quad[6] = {uint16_t(gv - 4), uint16_t(gv - 3), uint16_t(gv - 2),
                                          uint16_t(gv - 3), uint16_t(gv - 1), uint16_t(gv - 2)};
                std::copy(quad, quad + 6, idx + indices);
                indices += 6;
            }
        }
    }
    vertexCount_ = vertices;
    indexCount_ = indices;
}

void CCRibbonParticleRenderer::Draw(const CCParticleList& active) {
    CCParticleRenderBuffer* buffer = GetRenderBuffer();
    if (!buffer || !buffer->HasTexture()) return;
    if (rebuild_) Rebuild();
    const bool local = technique_ && technique_->IsLocalSpace();
    // Elements are stored after this transform, so a local-space trail stays where it was laid
    // when the system moves.
    const eng::Mat4 m = local ? technique_->GetWorldTransform() : eng::Mat4{};
    for (CCParticle* p : active) {
        if (p->kind != CCParticle::kVisual) continue;
        // A particle takes the first free chain when first drawn and keeps it until
        // ParticleExpired.
        if (p->rendererSlot < 0) {
            int free = -1;
            for (int i = 0; i < chains_ && free < 0; ++i)
                if (!chainList_[i].owned) free = i;
            if (free < 0) break;
            p->rendererSlot = free;
        }
        if (p->rendererSlot >= chains_) continue;
        Chain& c = chainList_[p->rendererSlot];
        c.owned = true;
        c.owner = TransformPoint(m, p->position);
    }
    // Clearing unowned chains keeps a new owner from being joined to an old trail.
    for (Chain& c : chainList_)
        if (!c.owned) c.head = c.tail = -1;
    for (Chain& c : chainList_)
        if (c.owned) Extend(c);
    Build(technique_ ? technique_->GetLastTimeStep() : 0.f);
    if (vertexCount_ && indexCount_) {
        buffer->SetIndexCount(indexCount_);
        buffer->DrawBuffer(vertexCount_, GetAddPowerRatio());
    }
}

// Drops at least one element per call: with 50 elements and dt of 1/60 s, floor(2.78) = 2. Returns
// true until timeToLive is more than kFadeOutTime below zero.
bool CCRibbonParticleRenderer::FadeOutParticle(CCParticle* p, float dt) {
    if (p->rendererSlot >= 0 && p->rendererSlot < static_cast<int>(chainList_.size())) {
        // The trail shrinks from its tail over the fade-out time, keeping its newest element.
        const int drop = std::max(1, static_cast<int>(std::floor(maxElements_ * dt / kFadeOutTime)));
        Chain& c = chainList_[p->rendererSlot];
        for (int i = 0; i < drop; ++i) RemoveElement(c);
    }
    p->timeToLive -= dt;
    return p->timeToLive >= -kFadeOutTime;
}

void CCRibbonParticleRenderer::ParticleExpired(CCParticle* p) {
    if (p->rendererSlot >= 0 && p->rendererSlot < static_cast<int>(chainList_.size())) {
        Chain& c = chainList_[p->rendererSlot];
        c.head = c.tail = -1;
        c.owned = false;
    }
    // Without this, a particle object used again would go on drawing into a chain that may have a
    // new owner.
    p->rendererSlot = -1;
}

void CCRibbonParticleRenderer::ResetData() {
    for (Chain& c : chainList_) {
        c.head = c.tail = -1;
        c.owned = false;
    }
}
