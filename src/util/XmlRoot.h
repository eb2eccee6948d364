#pragma once
// One parsed XML document for scripts, and the node handles made from it.
// Parsing and the tree are TinyXML's; this layer hands out handles that stay
// safe when the document goes away: a handle whose document is gone is
// detached and answers nothing. GL thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "eng/Ref.h"

class TiXmlDocument;
class TiXmlNode;
class XmlNode;

class XmlRoot : public eng::Ref {
public:
    XmlRoot();
    ~XmlRoot() override;
    const char* ScriptTypeName() const override { return "XmlRoot"; }

    // A new auto-released document: text parsed as XML when isText, else read as a file path.
    static XmlRoot* create(const char* text, bool isText);

    // Reads path, relative to the resource root (the script host's, else the engine's
    // writable path) or, when no such file is there, the application package. False
    // when the path is absolute or climbs out of its root, the file cannot be read,
    // or it is not well-formed.
    bool ParseXmlFile(const char* path);
    // Parses text; false when it is not well-formed XML.
    bool ParseXmlStr(const char* text);
    bool IsParseSuccess() const { return parsed_; }
    // The XML declaration's texts ("" without a declaration); null when the last parse failed.
    const char* GetVersion() const { return parsed_ ? version_.c_str() : nullptr; }
    const char* GetEncoding() const { return parsed_ ? encoding_.c_str() : nullptr; }
    // A new handle on the first child element of the document; null when there is
    // none or the document is not parsed.
    XmlNode* GetRootNode();
    // Detaches every node handle of this document.
    void DeleteMe();
    // Detaches every handle and drops the document; afterwards nothing is parsed.
    void Clear();

    // A new auto-released handle on node, registered under the next id.
    XmlNode* CreateNode(TiXmlNode* node);
    // Called by a dying or detached handle.
    void RemoveNode(int32_t id) { nodes_.erase(id); }
    size_t HandleCount() const { return nodes_.size(); }

    // Made by a script's new: the script holds the one reference and gives it back with delete.
    void SetScriptOwned(bool owned) { scriptOwned_ = owned; }
    bool IsScriptOwned() const { return scriptOwned_; }

    // "a/../b.xml" style path made relative and canonical; false when it is absolute or leaves its root.
    static bool NormalizeRelativePath(const std::string& path, std::string* out);

private:
    // Step one of every parse: detach the old handles, replace the document, forget the declaration.
    TiXmlDocument* BeginParse();
    bool FinishParse();

    int32_t handleCounter_ = 0;
    std::map<int32_t, XmlNode*> nodes_;
    std::unique_ptr<TiXmlDocument> document_;
    bool parsed_ = false;
    std::string version_;
    std::string encoding_;
    bool scriptOwned_ = false;
};
