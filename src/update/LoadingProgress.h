#pragma once
// Where the progress bar stands and which tip it shows. Each phase of the flow
// owns a band of the bar (base + weight); inside it the done/total ratio moves,
// or a creeping frame counter where nothing is counted.
#include <cstdint>

enum class LoadingPhase { kRelease, kConfig, kVersion, kDiff, kDownload };

namespace LoadingProgress {

struct Band {
    double weight;
    double base;
};

// The band of a phase: release 0.02 + 0, configuration 0.01 + 0.02, version
// lists 0.05 + 0.03, difference 0.01 + 0.08, download 0.95 + 0.05.
Band BandOf(LoadingPhase phase);

// The creeping stand-in for done/total after frames frames of a phase: n/120,
// n/300 for the version lists, never above 1.
double Creep(LoadingPhase phase, uint32_t frames);

// done/total clamped to [0, 1]; a total that is not above 0 counts as complete,
// and anything not finite as nothing done.
double Ratio(double done, double total);

// The position: weight * ratio + base, always finite and in [0, 1]; 1 from
// state 100 on.
double Position(int state, LoadingPhase phase, double ratio);

}  // namespace LoadingProgress
