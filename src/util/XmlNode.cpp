/*
 * Answers queries on one TinyXML node that the document owns. Each query first checks that the
 * handle is still attached, and child handles are made through the root, which registers them so
 * it can detach them later. Handle and root point at each other without owning, so each must tell
 * the other when it goes.
 */
#include "util/XmlNode.h"

#include <tinyxml.h>

#include <cstring>

#include "util/XmlRoot.h"

XmlNode::~XmlNode() {
    // Takes this handle out of the root's map, which would otherwise keep a dangling pointer.
    if (root_) root_->RemoveNode(id_);
}

// The returned text belongs to the tree and is valid only while the node exists and is unchanged.
const char* XmlNode::GetText() const {
    if (IsDetached()) return nullptr;
    for (TiXmlNode* child = node_->FirstChild(); child; child = child->NextSibling()) {
        if (TiXmlText* text = child->ToText()) return text->Value();
    }
    return nullptr;
}

const char* XmlNode::GetAttribute(const char* name) const {
    if (IsDetached() || !name) return nullptr;
    TiXmlElement* element = node_->ToElement();
    return element ? element->Attribute(name) : nullptr;
}

XmlNode* XmlNode::GetSingleNode(const char* name) const {
    if (IsDetached() || !name) return nullptr;
    for (TiXmlNode* child = node_->FirstChild(); child; child = child->NextSibling()) {
        if (std::strcmp(child->Value(), name) == 0) return root_->CreateNode(child);
    }
    return nullptr;
}

void XmlNode::GetNodes(const char* name, std::vector<XmlNode*>& list) const {
    if (IsDetached() || !name) return;
    for (TiXmlElement* child = node_->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), name) == 0) list.push_back(root_->CreateNode(child));
    }
}

void XmlNode::GetAllAttribute(std::map<std::string, std::string>& map) const {
    if (IsDetached()) return;
    TiXmlElement* element = node_->ToElement();
    if (!element) return;
    for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) map[a->Name()] = a->Value();
}

void XmlNode::GetChildTagList(std::vector<std::string>& list) const {
    if (IsDetached()) return;
    for (TiXmlElement* child = node_->FirstChildElement(); child; child = child->NextSiblingElement()) {
        list.emplace_back(child->Value());
    }
}

void XmlNode::DeleteMe() {
    // Must precede Detach, which clears root_. The destructor then finds no root and does not
    // unregister twice.
    if (root_) root_->RemoveNode(id_);
    Detach();
}
