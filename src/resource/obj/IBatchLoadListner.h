#pragma once
// The caller of a BatchLoader: told once every object of the batch finished
// loading, with the objects in name order (failed ones included; check IsOk()).
// Not owned by the batch.
class ResObj;

class IBatchLoadListner {
public:
    virtual void batchLoadFinish(ResObj** objects, int count) = 0;

protected:
    ~IBatchLoadListner() = default;
};
