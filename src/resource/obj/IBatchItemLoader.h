#pragma once
// One object a BatchLoader waits for. It holds one reference to the object while
// it lives; destroying it cancels the listener it was given (if still waiting)
// and lets go of the object. A kind provides these through the factory of
// BatchLoader (packed sprites: their sprite loader).
#include <cstdint>
#include <functional>
#include <string>

#include "resource/obj/ResObj.h"

class IBatchItemLoader {
public:
    virtual ~IBatchItemLoader() = default;
    // The object being loaded; null when the name was refused.
    virtual ResObj* GetObject() const = 0;
};

// Starts loading name at priority for listener (owned by the load from then on).
using BatchItemLoaderFactory =
    std::function<IBatchItemLoader*(const std::string& name, uint16_t priority, ResObj::Listner* listener)>;
