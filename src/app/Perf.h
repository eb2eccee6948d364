#pragma once
// The performance module as the application uses it: statistics switches,
// memory marks and the quality-level freeze around background time.
class IPerf {
public:
    // Created on first use.
    static IPerf* Shared();
    static void Release();

    virtual ~IPerf() = default;
    virtual void Start() = 0;
    virtual void StartFrameStatistics() = 0;
    virtual void StartMemoryStatistics() = 0;
    virtual void StartResStatusStatistics() = 0;
    virtual void StartSystemMemoryStatistics() = 0;
    virtual void MemMark(const char* name) = 0;
    virtual void SetInBackground(bool inBackground) = 0;
    // Keeps the quality level where it is for 15 s.
    virtual void IgnoreSCLevelFTS() = 0;
};
