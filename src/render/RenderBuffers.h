#pragma once
// GPU buffers of the render queue's vertex groups, in their GL ES form.
#include <cstdint>

// Something that holds a GL object which a lost context takes away.
class RenderResource {
public:
    virtual ~RenderResource() = default;
    virtual bool hasResource() const = 0;
    // Forgets the GL object (it died with its context, or is deleted by the owner).
    virtual void disposeResource() = 0;
};

class GLESVertexBuffer final : public RenderResource {
public:
    GLESVertexBuffer(unsigned name, int capacity, int stride) : name_(name), capacity_(capacity), stride_(stride) {}
    bool hasResource() const override { return name_ != 0; }
    void disposeResource() override { name_ = 0; }
    unsigned name() const { return name_; }
    int capacity() const { return capacity_; }  // vertices
    int stride() const { return stride_; }      // bytes per vertex

private:
    unsigned name_;
    int capacity_;
    int stride_;
};

class GLESIndexBuffer final : public RenderResource {
public:
    GLESIndexBuffer(unsigned name, int capacity) : name_(name), capacity_(capacity) {}
    bool hasResource() const override { return name_ != 0; }
    void disposeResource() override { name_ = 0; }
    unsigned name() const { return name_; }
    int capacity() const { return capacity_; }  // 16-bit indices

private:
    unsigned name_;
    int capacity_;
};

using VertexBuffer = GLESVertexBuffer;
using IndexBuffer = GLESIndexBuffer;
