// The sound engine stand-in: it records what it is asked to play.
#include <algorithm>

#include "eng/Recorder.h"
#include "eng/Services.h"
#include "eng/ShellBridge.h"

namespace eng {
namespace {

std::string FlagText(bool loop) {
    return loop ? " loop=1" : " loop=0";
}

}  // namespace

SoundEngine& SoundEngine::shared() {
    static SoundEngine* engine = new SoundEngine;
    return *engine;
}

// A missing file is recorded but changes no state, so music already playing stays the current
// track.
void SoundEngine::playBackgroundMusic(const std::string& path, bool loop) {
    std::string details = "playBackgroundMusic " + path + FlagText(loop);
    if (!FileUtils::shared().isFileExist(path)) {
        Record("sound", details + " missing");
        return;
    }
    Record("sound", details);
    music_ = path;
    playing_ = true;
}

void SoundEngine::stopBackgroundMusic() {
    Record("sound", "stopBackgroundMusic");
    music_.clear();
    playing_ = false;
}

// music_ is kept, which is what lets resumeBackgroundMusic tell a paused track from none at all.
void SoundEngine::pauseBackgroundMusic() {
    Record("sound", "pauseBackgroundMusic");
    playing_ = false;
}

void SoundEngine::resumeBackgroundMusic() {
    Record("sound", "resumeBackgroundMusic");
    // Resuming after a stop, or before anything was played, leaves playing_ false because music_
    // is empty.
    playing_ = !music_.empty();
}

void SoundEngine::setBackgroundMusicVolume(float volume) {
    // The clamped value is what gets stored and recorded: a request for 1.5 is logged as 1.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Record("sound", "setBackgroundMusicVolume " + ShellValueText(volume_));
}

// Returns 0 for a missing file without using up an effect number; otherwise each call hands out
// the next number.
unsigned SoundEngine::playEffect(const std::string& path, bool loop) {
    std::string details = "playEffect " + path + FlagText(loop);
    if (!FileUtils::shared().isFileExist(path)) {
        Record("sound", details + " missing");
        return 0;
    }
    Record("sound", details);
    return nextEffect_++;
}

void SoundEngine::end() {
    Record("sound", "end");
    music_.clear();
    playing_ = false;
}

}  // namespace eng
