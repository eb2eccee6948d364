// Stands in for the performance module: it records nothing.
#include "app/Perf.h"
#include "diag/Log.h"

namespace {

class PerfStub final : public IPerf {
public:
    void Start() override { CCLog(4, "PerfStub::Start"); }
    void StartFrameStatistics() override { CCLog(4, "PerfStub::StartFrameStatistics"); }
    void StartMemoryStatistics() override { CCLog(4, "PerfStub::StartMemoryStatistics"); }
    void StartResStatusStatistics() override { CCLog(4, "PerfStub::StartResStatusStatistics"); }
    void StartSystemMemoryStatistics() override { CCLog(4, "PerfStub::StartSystemMemoryStatistics"); }
    // A null name is logged as empty text, because passing null to %s is undefined.
    void MemMark(const char* name) override { CCLog(4, "PerfStub::MemMark %s", name ? name : ""); }
    void SetInBackground(bool inBackground) override {
        CCLog(4, "PerfStub::SetInBackground %d", inBackground ? 1 : 0);
    }
    void IgnoreSCLevelFTS() override { CCLog(4, "PerfStub::IgnoreSCLevelFTS"); }
};

PerfStub* g_perf = nullptr;

}  // namespace

// Creation is not locked, so the first call must not race with another one or with Release.
IPerf* IPerf::Shared() {
    if (!g_perf) g_perf = new PerfStub();
    return g_perf;
}

// Works without an instance too, since deleting null does nothing. Pointers obtained earlier
// dangle afterwards, and the next Shared() allocates a new stub.
void IPerf::Release() {
    delete g_perf;
    g_perf = nullptr;
}
