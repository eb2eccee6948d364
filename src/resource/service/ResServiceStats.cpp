// Download speed statistics and the update flow's difference sources.
#include "resource/service/ResService.h"
#include "resource/service/ResServiceImpl.h"

void ResService::Impl::NotifyForDownSizeChange(int64_t bytes) {
    down_bytes.fetch_add(uint64_t(bytes));
}

void ResService::Impl::UpdateSpeed() {
    std::lock_guard<std::mutex> lock(speed_lock);
    if (!speed_running) return;
    const uint64_t now = EngineMs();
    // Samples lie at least 1000 ms apart, which also keeps the divisor below from being zero.
    if (now - last_sample_ms < 1000) return;
    const uint64_t bytes = down_bytes.load();
    // Speeds are bytes per millisecond: 512000 bytes over 1000 ms give a sample of 512.
    samples.push_back(double(bytes - last_sample_bytes) / double(now - last_sample_ms));
    // current_speed is the mean of the newest kSpeedSamples samples, so a short stall lowers it
    // gradually.
    while (samples.size() > kSpeedSamples)
        samples.pop_front();
    double sum = 0;
    for (double sample : samples)
        sum += sample;
    current_speed = sum / double(samples.size());
    if (now > speed_start_ms) global_speed = double(bytes) / double(now - speed_start_ms);
    last_sample_ms = now;
    last_sample_bytes = bytes;
}

void ResService::NotifyForDownSizeChange(int64_t bytes) {
    impl_->NotifyForDownSizeChange(bytes);
}

void ResService::ResetCalculateData() {
    std::lock_guard<std::mutex> lock(impl_->speed_lock);
    // Total and baseline go to zero under the lock UpdateSpeed takes. If it saw a total below
    // last_sample_bytes, the unsigned difference would wrap to a huge speed.
    impl_->down_bytes = 0;
    impl_->last_sample_bytes = 0;
    impl_->samples.clear();
    impl_->current_speed = 0;
    impl_->global_speed = 0;
}

double ResService::GetCurrentSpeed() const {
    std::lock_guard<std::mutex> lock(impl_->speed_lock);
    return impl_->current_speed;
}

double ResService::GetGloablSpeed() const {
    std::lock_guard<std::mutex> lock(impl_->speed_lock);
    return impl_->global_speed;
}

uint64_t ResService::GetCurrentDownSize() const {
    return impl_->down_bytes.load();
}

void ResService::AddDiffSouceInfo(const DiffSourceInfo& info) {
    std::lock_guard<std::mutex> lock(impl_->diff_lock);
    // One entry is kept per path; adding a path again replaces its earlier entry.
    impl_->diff_sources[info.path] = info;
}

bool ResService::GetDiffSouceInfo(const std::string& path, DiffSourceInfo& out) const {
    std::lock_guard<std::mutex> lock(impl_->diff_lock);
    auto it = impl_->diff_sources.find(path);
    // An unknown path leaves out as the caller passed it.
    if (it == impl_->diff_sources.end()) return false;
    out = it->second;
    return true;
}

void ResService::DiffentSourceInfoClean() {
    std::lock_guard<std::mutex> lock(impl_->diff_lock);
    impl_->diff_sources.clear();
}
