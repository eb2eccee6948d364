#pragma once
// The intro film layer shown over the loading screen at launch.
#include <functional>

#include "eng/Node.h"

class IFilm : public eng::Layer {
public:
    // A new film layer (autoreleased). onEnd runs once, when the film ends or is skipped.
    static IFilm* Create(std::function<void()> onEnd);
    // One film frame; called by the application every frame while the film runs.
    virtual void Update() = 0;
};
