// The application's view of the performance module: the process-wide
// PerformanceModule, ticked by the frame driver after every drawn frame.
#include "app/Perf.h"

#include "diag/PerformanceModule.h"
#include "eng/FrameDriver.h"

namespace {

class PerformanceAdapter final : public IPerf {
public:
    // Installs the per-frame sample on the frame driver.
    void Start() override {
        Module()->Start();
        eng::FrameDriver::shared()->setManualUpdateHook([] { PerformanceModule::sharePerformance()->ManualUpdate(); });
    }
    void StartFrameStatistics() override { Module()->StartFrameStatistics(); }
    void StartMemoryStatistics() override { Module()->StartMemoryStatistics(); }
    void StartResStatusStatistics() override { Module()->StartResStatusStatistics(); }
    void StartSystemMemoryStatistics() override { Module()->StartSystemMemoryStatistics(); }
    void MemMark(const char* name) override { Module()->MemMark(name); }
    void SetInBackground(bool inBackground) override { Module()->SetInBackground(inBackground); }
    void IgnoreSCLevelFTS() override { Module()->IgnoreSCLevelFTS(); }

private:
    static PerformanceModule* Module() { return PerformanceModule::sharePerformance(); }
};

PerformanceAdapter* g_perf = nullptr;

}  // namespace

IPerf* IPerf::Shared() {
    if (!g_perf) g_perf = new PerformanceAdapter();
    return g_perf;
}

void IPerf::Release() {
    if (eng::FrameDriver* driver = eng::FrameDriver::existing()) driver->setManualUpdateHook(nullptr);
    delete g_perf;
    g_perf = nullptr;
    PerformanceModule::DestroyShared();
}
