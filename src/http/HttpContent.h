#pragma once
// The growable content buffer of a requester: always one byte more than its
// length, set to 0; grows by doubling and never past its limit + 1, so a body
// over the limit is noticed without allocating for it.
#include <cstddef>
#include <cstdint>

class HttpContent {
public:
    static constexpr size_t kInitialCapacity = 32 * 1024;

    // Sees the body as it arrives (a digest, say, computed while the bytes are
    // still in cache instead of in a second pass over the whole body).
    class Observer {
    public:
        virtual ~Observer() = default;
        // The content was emptied: a new body starts.
        virtual void OnBodyStart() = 0;
        virtual void OnBodyBytes(const char* data, size_t n) = 0;
    };

    HttpContent() = default;
    HttpContent(const HttpContent&) = delete;
    HttpContent& operator=(const HttpContent&) = delete;
    ~HttpContent();

    // Length 0 and a new limit; the storage is kept for the next body.
    void Clear(int64_t limit);
    // Room at the end for up to want bytes (at least 1), or null when memory runs out.
    // The room never reaches past limit + 1 bytes in all.
    char* Space(size_t want, size_t* room);
    // Takes n bytes written into Space; false when the length would pass the limit.
    bool Commit(size_t n);
    bool Append(const char* data, size_t n);
    // Grows the storage to hold total bytes at once (capped as Space is); false when memory runs out.
    bool Reserve(size_t total);

    // Null: none. Not owned.
    void SetObserver(Observer* observer) { observer_ = observer; }

    const char* Data() const { return data_ != nullptr ? data_ : ""; }
    int64_t Length() const { return static_cast<int64_t>(length_); }
    size_t Capacity() const { return capacity_; }
    int64_t Limit() const { return static_cast<int64_t>(limit_); }

private:
    bool Grow(size_t needed);
    bool GrowMapped(size_t bytes);

    char* data_ = nullptr;
    size_t capacity_ = 0;  // bytes usable, not counting the terminator
    size_t length_ = 0;
    size_t limit_ = 0;
    bool mapped_ = false;
    Observer* observer_ = nullptr;
};
