/*
 * Maps setting names to the slots a derived class lists in DynSlots, and reads, replaces, saves
 * and copies the dynamic attributes held there. Each lookup goes through FindDynSlot, and each
 * replacement is followed by OnDynChanged so the object can refresh what it derives from the
 * attribute.
 */
#include "particle/ParticleAttribute.h"

#include <cstring>

#include "particle/ParticleHelper.h"

std::unique_ptr<DynamicAttribute>* CCParticleAttribute::FindDynSlot(const char* name) {
    if (!name) return nullptr;
    for (const DynSlot& slot : DynSlots()) {
        if (std::strcmp(slot.first, name) == 0) return slot.second;
    }
    return nullptr;
}

bool CCParticleAttribute::SetAttribute(const char* name, const char* text) {
    if (!FindDynSlot(name)) return false;
    // Text that does not parse leaves the old attribute in place, yet the call still returns true
    // because the name was known.
    if (DynamicAttribute* parsed = CCParticleHelper::ParseDynAttribute(text)) SetDynAttrib(name, parsed);
    return true;
}

void CCParticleAttribute::SetDynAttrib(const char* name, DynamicAttribute* attribute) {
    std::unique_ptr<DynamicAttribute>* slot = FindDynSlot(name);
    if (!slot) {
        delete attribute;
        return;
    }
    // A null attribute empties the slot, and OnDynChanged is called for that as well.
    slot->reset(attribute);
    OnDynChanged(name);
}

bool CCParticleAttribute::GetAttribute(const char* name, char* buffer, int size) const {
    std::string text;
    if (!name || !GetAttributeText(name, text)) return false;
    return CCParticleHelper::CopyOut(text, buffer, size);
}

bool CCParticleAttribute::GetAttributeText(const char* name, std::string& out) const {
    std::unique_ptr<DynamicAttribute>* slot = const_cast<CCParticleAttribute*>(this)->FindDynSlot(name);
    if (!slot) return false;
    // A known but unset attribute gives empty text and still counts as found.
    out = *slot ? (*slot)->InlineText() : "";
    return true;
}

std::vector<std::pair<std::string, const DynamicAttribute*>> CCParticleAttribute::SavedDynAttributes() const {
    std::vector<std::pair<std::string, const DynamicAttribute*>> out;
    for (const DynSlot& slot : const_cast<CCParticleAttribute*>(this)->DynSlots()) {
        if (*slot.second) out.emplace_back(slot.first, slot.second->get());
    }
    return out;
}

void CCParticleAttribute::CopyDynAttributesTo(CCParticleAttribute* other) const {
    auto mine = const_cast<CCParticleAttribute*>(this)->DynSlots();
    auto theirs = other->DynSlots();
    // Slots are paired by index, not by name, so both objects must list theirs in the same order.
    for (size_t i = 0; i < mine.size() && i < theirs.size(); ++i) {
        const DynamicAttribute* source = mine[i].second->get();
        std::unique_ptr<DynamicAttribute>& target = *theirs[i].second;
        // An attribute of the same kind takes the values in place.
        if (!source) target.reset();
        else if (!target || !target->AssignFrom(*source)) target.reset(source->Clone());
        other->OnDynChanged(theirs[i].first);
    }
}
