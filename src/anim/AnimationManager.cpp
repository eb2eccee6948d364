/*
 * Keeps running states and shared templates in name-ordered maps and drives the states once per
 * update. Scripts can call back into the manager from a setter or an end handler, so removal is
 * split: states queue their names while they run, and the queue is emptied after the last one has
 * advanced. Depth counters tell whether script code is on the stack; they decide if a state may be
 * created and if a clear has to be deferred.
 */
#include "anim/AnimationManager.h"

#include "anim/AnimationState.h"

AnimationManager::~AnimationManager() {
    for (auto& entry : states_) delete entry.second;
    states_.clear();
    FreeTemplates(templates_);
    FreeReleasedTemplates();
}

void AnimationManager::Update(double seconds) {
    if (updating_) return;
    updating_ = true;
    snapshot_.clear();
    // An end handler may create states, since it raises callbackDepth_ but not setterDepth_. Going
    // through a copy keeps such a state out of this pass whatever its name, so its first advance
    // comes with the next update.
    for (auto& entry : states_) snapshot_.push_back(entry.second);
    for (AnimationState* state : snapshot_) {
        // Queued earlier in this update (or cleared by a script): it does not run again.
        if (!state->IsDeleteQueued()) state->AddTime(seconds);
    }
    snapshot_.clear();
    // States go before the released templates, because a state may still point to a template's
    // getter.
    DeleteQueuedStates();
    FreeReleasedTemplates();
    updating_ = false;
}

AnimationState* AnimationManager::CreateAnimationState(const std::string& name, IAnimValGetter* getter,
                                                       bool ownsGetter, IAnimValSetter* setter, double speed) {
    if (IsSetterRunning()) return nullptr;
    std::string stateName = name;
    if (stateName.empty()) {
        // A caller may have used a name that looks generated, so generation repeats until the name
        // is free.
        do {
            stateName = stateNames_.Generate();
        } while (states_.count(stateName) != 0);
    } else if (states_.count(stateName) != 0) {
        return nullptr;
    }
    auto* state = new AnimationState(this, stateName, getter, ownsGetter, setter, speed);
    states_.emplace(stateName, state);
    return state;
}

AnimationState* AnimationManager::FindState(const std::string& name) const {
    auto it = states_.find(name);
    return it == states_.end() ? nullptr : it->second;
}

bool AnimationManager::AddTemplate(const std::string& name, IAnimValGetter* getter) {
    if (!getter || templates_.count(name) != 0) return false;
    templates_.emplace(name, getter);
    return true;
}

IAnimValGetter* AnimationManager::FindTemplate(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}

void AnimationManager::QueueForDeletion(AnimationState* state) { deleteQueue_.push_back(state->GetName()); }

void AnimationManager::ClearAllInfo() {
    // The depth test also covers SetTimePosition called outside an update. The cancelled states
    // and released templates then wait for the next Update.
    if (updating_ || callbackDepth_ > 0) {
        for (auto& entry : states_) entry.second->Cancel();
        // Templates move aside instead of being freed, as the running state may be using one.
        // Their names can be reused at once.
        for (auto& entry : templates_) releasedTemplates_.push_back(entry.second);
        templates_.clear();
        return;
    }
    for (auto& entry : states_) delete entry.second;
    states_.clear();
    deleteQueue_.clear();
    FreeTemplates(templates_);
}

void AnimationManager::DeleteQueuedStates() {
    std::vector<std::string> queue;
    // Swapping first means that names queued while states are being deleted land in a fresh queue,
    // not in the vector being walked.
    queue.swap(deleteQueue_);
    for (const std::string& name : queue) {
        auto it = states_.find(name);
        // The queue holds names, not pointers, so an entry is skipped when its state is gone or
        // the name now belongs to a state that is not queued.
        if (it == states_.end() || !it->second->IsDeleteQueued()) continue;
        AnimationState* state = it->second;
        // Erased before the delete, so code run by the setter's Free cannot find the dying state
        // by name.
        states_.erase(it);
        delete state;
    }
}

void AnimationManager::FreeTemplates(std::map<std::string, IAnimValGetter*>& templates) {
    std::map<std::string, IAnimValGetter*> doomed;
    doomed.swap(templates);
    for (auto& entry : doomed) entry.second->Free();
}

void AnimationManager::FreeReleasedTemplates() {
    std::vector<IAnimValGetter*> doomed;
    doomed.swap(releasedTemplates_);
    for (IAnimValGetter* getter : doomed) getter->Free();
}
