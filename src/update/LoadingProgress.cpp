/*
 * Maps a loading phase and a fraction to one bar position, keeping no state. Ratio and Creep each
 * give a fraction from 0 to 1, which Position scales into the phase's band: a half-finished
 * download stands at 0.95 * 0.5 + 0.05 = 0.525.
 */
#include "update/LoadingProgress.h"

#include <algorithm>
#include <cmath>

#include "update/LoadingState.h"

namespace LoadingProgress {

Band BandOf(LoadingPhase phase) {
    switch (phase) {
        case LoadingPhase::kRelease: return {0.02, 0.0};
        case LoadingPhase::kConfig: return {0.01, 0.02};
        case LoadingPhase::kVersion: return {0.05, 0.03};
        case LoadingPhase::kDiff: return {0.01, 0.08};
        case LoadingPhase::kDownload: return {0.95, 0.05};
    }
    return {0.0, 0.0};
}

double Creep(LoadingPhase phase, uint32_t frames) {
    const double span = phase == LoadingPhase::kVersion ? 300.0 : 120.0;
    return std::min(1.0, frames / span);
}

double Ratio(double done, double total) {
    // Written as a negation so that a NaN total also returns here.
    if (!(total > 0)) return 1.0;
    const double ratio = done / total;
    if (!std::isfinite(ratio)) return 0.0;
    return std::clamp(ratio, 0.0, 1.0);
}

double Position(int state, LoadingPhase phase, double ratio) {
    if (state >= LoadingState::kMustLoadinSuccess) return 1.0;
    // Must come before the clamp, which would pass NaN through.
    if (!std::isfinite(ratio)) ratio = 0.0;
    const Band band = BandOf(phase);
    return std::clamp(band.weight * std::clamp(ratio, 0.0, 1.0) + band.base, 0.0, 1.0);
}

}  // namespace LoadingProgress
