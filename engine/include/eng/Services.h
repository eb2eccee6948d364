#pragma once
// Small engine services: message box, sound engine, notification centre,
// keypad dispatch and file utilities. The stand-ins record what they are asked.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace eng {

// Never blocks: records (title, text) and prints it to stderr. GL thread only.
void MessageBox(const std::string& text, const std::string& title);

class SoundEngine {
public:
    static SoundEngine& shared();
    // Records the call; a missing file is recorded as such and nothing plays.
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return volume_; }
    unsigned playEffect(const std::string& path, bool loop = false);
    void end();
    const std::string& currentMusic() const { return music_; }
    bool isMusicPlaying() const { return playing_; }

private:
    std::string music_;
    bool playing_ = false;
    float volume_ = 1;
    unsigned nextEffect_ = 1;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const std::string& name)>;
    static NotificationCenter& shared();
    // Returns an id for removeObserver.
    int addObserver(const std::string& name, Observer observer);
    void removeObserver(int id);
    void postNotification(const std::string& name);

private:
    struct Entry {
        int id;
        std::string name;
        Observer observer;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

class KeypadDispatcher {
public:
    using Listener = std::function<void()>;
    int addMenuListener(Listener listener);
    void removeListener(int id);
    void dispatchBackClicked();
    void dispatchMenuClicked();
    int addBackListener(Listener listener);

private:
    struct Entry {
        int id;
        bool menu;
        Listener listener;
    };
    std::vector<Entry> entries_;
    int nextId_ = 1;
};

class FileUtils {
public:
    static FileUtils& shared();
    // The application package's folder ("assets") and the writable resource root.
    void setAssetsPath(const std::string& dir) { assets_ = dir; }
    const std::string& assetsPath() const { return assets_; }
    void setWritablePath(const std::string& dir) { writable_ = dir; }
    const std::string& getWritablePath() const { return writable_; }
    // An absolute path as it is; otherwise relative to the assets folder.
    std::string fullPathForFilename(const std::string& path) const;
    bool isFileExist(const std::string& path) const;
    // Whole file; false when it cannot be read.
    bool getFileData(const std::string& path, std::vector<char>* data) const;

private:
    std::string assets_;
    std::string writable_;
};

}  // namespace eng
