#pragma once
// The location service, updated once per frame by the application while it exists.
class ILocation {
public:
    // The service if scripts have created it, else null.
    static ILocation* Existing();
    virtual ~ILocation() = default;
    virtual void update() = 0;
};
