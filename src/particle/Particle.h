#pragma once
// One particle of a technique's pool. Emitters are particles too (kind 1), so
// an emitter can be emitted, move and die like any particle.
#include <type_traits>

#include "particle/ParticleTypes.h"

class CCParticleEmitter;

// Two cache lines exactly (the pool aligns its blocks to them): the
// per-particle passes touch nothing else.
class CCParticle {
public:
    enum Kind { kVisual = 0, kEmitter = 1 };

    // The age fraction: 0 at birth, 1 at death.
    float AgeFraction() const {
        return totalTimeToLive > 0 ? (totalTimeToLive - timeToLive) / totalTimeToLive : 0;
    }

    int kind = kVisual;
    CCVec3 position;
    CCVec3 direction;  // a velocity, units per second
    float timeToLive = 10;
    float totalTimeToLive = 10;
    bool liveForever = false;
    float rotation = 0;  // degrees
    CCColour colour;
    bool enabled = true;
    float width = 0, height = 0, depth = 0;
    CCParticleEmitter* emitter = nullptr;  // the emitter that made it
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    int rendererSlot = -1;
    int texAnimStartFrame = 0;

    // The technique's list links (free or active list).
    CCParticle* listPrev = nullptr;
    CCParticle* listNext = nullptr;
};
static_assert(sizeof(CCParticle) == 128, "a particle fills two cache lines");
static_assert(std::is_trivially_destructible_v<CCParticle>, "pool blocks are freed without destructor calls");

// An intrusive list of particles; particles move between lists by relinking.
class CCParticleList {
public:
    class Iterator {
    public:
        explicit Iterator(CCParticle* p) : p_(p) {}
        CCParticle* operator*() const { return p_; }
        Iterator& operator++() {
            p_ = p_->listNext;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return p_ != o.p_; }
        bool operator==(const Iterator& o) const { return p_ == o.p_; }

    private:
        CCParticle* p_;
    };

    Iterator begin() const { return Iterator(head_); }
    Iterator end() const { return Iterator(nullptr); }
    CCParticle* Front() const { return head_; }
    int Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

    void PushBack(CCParticle* p) {
        p->listNext = nullptr;
        p->listPrev = tail_;
        if (tail_) tail_->listNext = p;
        else head_ = p;
        tail_ = p;
        ++size_;
    }
    void Remove(CCParticle* p) {
        if (p->listPrev) p->listPrev->listNext = p->listNext;
        else head_ = p->listNext;
        if (p->listNext) p->listNext->listPrev = p->listPrev;
        else tail_ = p->listPrev;
        p->listPrev = p->listNext = nullptr;
        --size_;
    }
    CCParticle* PopFront() {
        CCParticle* p = head_;
        if (p) Remove(p);
        return p;
    }
    void Clear() {
        head_ = tail_ = nullptr;
        size_ = 0;
    }

private:
    CCParticle* head_ = nullptr;
    CCParticle* tail_ = nullptr;
    int size_ = 0;
};
