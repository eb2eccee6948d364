#pragma once
// Nodes whose picture arrives later (interface sprites, batch nodes): callers
// that need the picture (its size, for a layout) register a callback that runs
// once it is in, or at once when it already is.
#include <string>
#include <vector>

class UIResLoadCallback {
public:
    virtual void onSourceLoaded() = 0;
    // Called once, after onSourceLoaded or instead of it; deletes the callback.
    virtual void Free() = 0;

protected:
    ~UIResLoadCallback() = default;
};

class CCUIResUser {
public:
    virtual ~CCUIResUser();
    // The packed sprite file and the animation shown.
    virtual const std::string& getResName() const { return res_name_; }
    virtual const std::string& getImageName() const { return image_name_; }

    // Runs callback now when the picture is in, else when it arrives (owned from now on).
    void registerUserCallback(UIResLoadCallback* callback);
    // The picture arrived: every pending callback runs, in order.
    void onUISourceLoaded();
    bool isSourceLoaded() const { return loaded_; }

protected:
    // A new file is on its way: callbacks wait for its picture.
    void resetSourceLoaded() { loaded_ = false; }
    void setResNames(const std::string& res, const std::string& image) {
        res_name_ = res;
        image_name_ = image;
    }

private:
    bool loaded_ = false;
    std::vector<UIResLoadCallback*> pending_;
    std::string res_name_, image_name_;
};
