#pragma once
// A handle on one node of an XmlRoot's document. Detached (every query answers
// nothing) once its document is gone or re-parsed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/Ref.h"

class TiXmlNode;
class XmlRoot;

class XmlNode : public eng::Ref {
public:
    XmlNode(TiXmlNode* node, int32_t id, XmlRoot* root) : node_(node), id_(id), root_(root) {}
    ~XmlNode() override;
    const char* ScriptTypeName() const override { return "XmlNode"; }

    // The text of the first child that is a text node; null when there is none.
    const char* GetText() const;
    // The attribute of the node taken as an element; null when absent or not an element.
    const char* GetAttribute(const char* name) const;
    // A new handle on the first direct child of any kind whose value equals name; null if none.
    XmlNode* GetSingleNode(const char* name) const;
    // Appends a new handle for every direct child element named name, in document order.
    void GetNodes(const char* name, std::vector<XmlNode*>& list) const;
    // Every attribute, name to value (a later duplicate wins); nothing for a non-element.
    void GetAllAttribute(std::map<std::string, std::string>& map) const;
    // Appends the tag of every direct child element, in document order.
    void GetChildTagList(std::vector<std::string>& list) const;
    // Detaches the handle from its document.
    void DeleteMe();

    bool IsDetached() const { return !node_ || !root_; }
    int32_t GetId() const { return id_; }
    // Called by the root when its document goes away.
    void Detach() {
        node_ = nullptr;
        root_ = nullptr;
    }

private:
    TiXmlNode* node_;
    int32_t id_;
    XmlRoot* root_;
};
