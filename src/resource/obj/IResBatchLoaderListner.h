#pragma once
// The caller of a ResBatchLoader. OperationCompleted() comes once, when every
// path of the batch has been answered (whatever the outcome), and Free() right
// after; a batch destroyed early calls only Free(). The listener deletes itself there.
class IResBatchLoaderListner {
public:
    virtual void OperationCompleted() = 0;
    virtual void Free() = 0;

protected:
    ~IResBatchLoaderListner() = default;
};
