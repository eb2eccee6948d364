#pragma once
// Every running animation by name, and the named keyframe templates many
// animations share. States are only ever deleted at the end of an update (or
// at once when nothing of the manager is running), so a state never goes away
// while its own code runs.
#include <map>
#include <string>
#include <vector>

#include "anim/AnimInterfaces.h"
#include "anim/NameGenerator.h"

class AnimationManager {
public:
    AnimationManager() = default;
    ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Advances every state by seconds, in name order, then deletes the states
    // queued for deletion. Ignored when called from inside an update.
    void Update(double seconds);

    // A new state named name (generated when empty) over getter and setter; the state
    // owns the setter, and the getter when ownsGetter. Null, freeing nothing, while a
    // setter runs or when the name is taken.
    AnimationState* CreateAnimationState(const std::string& name, IAnimValGetter* getter, bool ownsGetter,
                                         IAnimValSetter* setter, double speed);
    AnimationState* FindState(const std::string& name) const;
    size_t StateCount() const { return states_.size(); }

    // Stores getter under name, taking it over; false (keeping nothing) when the name is taken.
    bool AddTemplate(const std::string& name, IAnimValGetter* getter);
    IAnimValGetter* FindTemplate(const std::string& name) const;
    size_t TemplateCount() const { return templates_.size(); }

    // Ends every state and frees every template; inside an update or a callback the
    // states are cancelled and everything is freed when the update ends.
    void ClearAllInfo();

    // Called by the states around their script calls.
    void BeginSetter() {
        ++setterDepth_;
        ++callbackDepth_;
    }
    void EndSetter() {
        --setterDepth_;
        --callbackDepth_;
    }
    void BeginCallback() { ++callbackDepth_; }
    void EndCallback() { --callbackDepth_; }
    bool IsSetterRunning() const { return setterDepth_ > 0; }
    bool IsUpdating() const { return updating_; }
    void QueueForDeletion(AnimationState* state);

private:
    void DeleteQueuedStates();
    void FreeTemplates(std::map<std::string, IAnimValGetter*>& templates);
    void FreeReleasedTemplates();

    std::map<std::string, AnimationState*> states_;
    std::map<std::string, IAnimValGetter*> templates_;
    std::vector<IAnimValGetter*> releasedTemplates_;  // cleared while in use; freed after the update
    std::vector<std::string> deleteQueue_;
    std::vector<AnimationState*> snapshot_;
    NameGenerator stateNames_{"_unname_anim_state_"};
    int setterDepth_ = 0;
    int callbackDepth_ = 0;
    bool updating_ = false;
};
