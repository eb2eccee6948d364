#pragma once
// The scriptable-settings base of every particle object (technique, emitters,
// affectors, renderers): settings by name and text, dynamic attributes by name.
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "particle/DynamicAttribute.h"

class CCParticleAttribute {
public:
    virtual ~CCParticleAttribute() = default;
    // True when the name was recognised; unknown names change nothing. A
    // dynamic attribute's name takes the inline form ("fixed:2", ...);
    // malformed text is ignored.
    virtual bool SetAttribute(const char* name, const char* text);
    // Writes the value in its written-back form; false for an unknown name.
    bool GetAttribute(const char* name, char* buffer, int size) const;
    // Takes ownership: replaces and frees the previous attribute of that name;
    // an attribute for a name the object does not know is freed.
    virtual void SetDynAttrib(const char* name, DynamicAttribute* attribute);
    // The written-back text of a setting; false for an unknown name.
    virtual bool GetAttributeText(const char* name, std::string& out) const;
    // The plain settings written into an effect file, in order.
    virtual std::vector<std::string> SavedSettingNames() const { return {}; }
    // The dynamic attributes that are set, written as "dyn" elements.
    std::vector<std::pair<std::string, const DynamicAttribute*>> SavedDynAttributes() const;

protected:
    using DynSlot = std::pair<const char*, std::unique_ptr<DynamicAttribute>*>;
    // A few slots on the stack: asking for them allocates nothing.
    struct DynSlotList {
        DynSlotList() = default;
        DynSlotList(std::initializer_list<DynSlot> slots) {
            for (const DynSlot& slot : slots) {
                if (count < kMax) items[count++] = slot;
            }
        }
        const DynSlot* begin() const { return items; }
        const DynSlot* end() const { return items + count; }
        size_t size() const { return count; }
        const DynSlot& operator[](size_t i) const { return items[i]; }
        static constexpr size_t kMax = 8;
        DynSlot items[kMax] = {};
        size_t count = 0;
    };
    // The object's dynamic attributes by name.
    virtual DynSlotList DynSlots() { return {}; }
    // Called after a dynamic attribute was replaced.
    virtual void OnDynChanged(const char* name) {}
    // Deep copies of every dynamic attribute into other (of the same kind).
    void CopyDynAttributesTo(CCParticleAttribute* other) const;
    // Evaluates an attribute, or gives fallback when it is absent.
    static float Eval(const std::unique_ptr<DynamicAttribute>& a, float t, float fallback) {
        return a ? a->GetValue(t) : fallback;
    }

private:
    std::unique_ptr<DynamicAttribute>* FindDynSlot(const char* name);
};
