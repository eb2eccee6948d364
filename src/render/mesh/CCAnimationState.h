#pragma once
// Where one animation of one posed skeleton is: its time, weight and whether
// it plays, and the set of such states an entity keeps per animation.
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCAnimationStateSet;

class CCAnimationState {
public:
    CCAnimationState(CCAnimationStateSet* parent, const std::string& name, float position, float length,
                     float weight = 1, bool enabled = false);

    const std::string& getAnimationName() const { return name_; }
    float getTimePosition() const { return position_; }
    // Looping: wrapped into one length; otherwise clamped to 0 ... length. A
    // length of 0 or less keeps the time at 0.
    void setTimePosition(float position);
    void addTime(float dt) { setTimePosition(position_ + dt); }
    float getLength() const { return length_; }
    void setLength(float length) { length_ = length; }
    float getWeight() const { return weight_; }
    void setWeight(float weight);
    bool getEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool getLoop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    bool hasEnded() const { return position_ >= length_ && !loop_; }
    // One weight per bone handle, or none.
    void setBlendMask(std::vector<float> mask) { mask_ = std::move(mask); }
    const std::vector<float>* getBlendMask() const { return mask_.empty() ? nullptr : &mask_; }

private:
    CCAnimationStateSet* parent_;
    std::string name_;
    float position_;
    float length_;
    float weight_;
    bool enabled_;
    bool loop_ = true;
    std::vector<float> mask_;
};

class CCAnimationStateSet {
public:
    CCAnimationState* createAnimationState(const std::string& name, float position, float length,
                                           float weight = 1, bool enabled = false);
    CCAnimationState* getAnimationState(const std::string& name) const;
    bool hasAnimationState(const std::string& name) const { return states_.count(name) != 0; }
    void removeAllAnimationStates();
    const std::map<std::string, std::unique_ptr<CCAnimationState>>& getAnimationStates() const { return states_; }
    // The enabled states, in the order they were enabled.
    const std::vector<CCAnimationState*>& getEnabledAnimationStates() const { return enabled_; }
    void _notifyAnimationStateEnabled(CCAnimationState* state, bool enabled);
    void _notifyDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }

private:
    std::map<std::string, std::unique_ptr<CCAnimationState>> states_;
    std::vector<CCAnimationState*> enabled_;
    bool dirty_ = true;
};
