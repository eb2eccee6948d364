/*
 * Loads an XML document from text or file and hands out node handles on it. Both parse calls run
 * BeginParse, then TinyXML, then FinishParse, which alone marks the document as parsed. The nodes_
 * map holds plain pointers without a reference: a dying handle removes itself, and the root
 * detaches the rest before the tree they point into is freed.
 */
#include "util/XmlRoot.h"

#include <tinyxml.h>

#include <vector>

#include "eng/Services.h"
#include "script/ScriptHost.h"
#include "util/XmlNode.h"

namespace {

// The resource root the scripts' other paths use (the script host's), else the engine's writable path.
std::string ResourceRoot() {
    if (ScriptHost* host = ScriptHost::Existing(); host && !host->GetResourceRoot().empty()) {
        return host->GetResourceRoot();
    }
    return eng::FileUtils::shared().getWritablePath();
}

}  // namespace

XmlRoot::XmlRoot() = default;

XmlRoot::~XmlRoot() { Clear(); }

// Returns an object even when parsing failed, so callers must ask IsParseSuccess.
XmlRoot* XmlRoot::create(const char* text, bool isText) {
    auto* root = new XmlRoot();
    root->autorelease();
    if (isText) root->ParseXmlStr(text);
    else root->ParseXmlFile(text);
    return root;
}

TiXmlDocument* XmlRoot::BeginParse() {
    // Handles are detached before the old document is replaced, since their node pointers die with
    // it.
    DeleteMe();
    document_ = std::make_unique<TiXmlDocument>();
    parsed_ = false;
    version_.clear();
    encoding_.clear();
    return document_.get();
}

bool XmlRoot::FinishParse() {
    // The failed document stays in place, but parsed_ is still false, so GetRootNode gives null.
    if (document_->Error()) return false;
    parsed_ = true;
    // Only the first child is examined, because an XML declaration must open the document.
    if (TiXmlNode* first = document_->FirstChild()) {
        if (TiXmlDeclaration* declaration = first->ToDeclaration()) {
            version_ = declaration->Version();
            encoding_ = declaration->Encoding();
        }
    }
    return true;
}

bool XmlRoot::ParseXmlStr(const char* text) {
    // Runs before the null check, so even a rejected call discards the previous document.
    TiXmlDocument* document = BeginParse();
    if (!text) return false;
    document->Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    return FinishParse();
}

bool XmlRoot::ParseXmlFile(const char* path) {
    TiXmlDocument* document = BeginParse();
    std::string relative;
    if (!path || !NormalizeRelativePath(path, &relative)) return false;
    const eng::FileUtils& files = eng::FileUtils::shared();
    const std::string rootDir = ResourceRoot();
    const std::string inRoot = rootDir.empty() ? std::string() : rootDir + "/" + relative;
    // A file found under the resource root decides the result: if it is malformed, the package
    // copy is not tried.
    if (!inRoot.empty() && files.isFileExist(inRoot)) {
        document->LoadFile(inRoot.c_str(), TIXML_DEFAULT_ENCODING);
        return FinishParse();
    }
    std::vector<char> data;
    if (files.assetsPath().empty() || !files.getFileData(relative, &data)) return false;
    // Parse expects a zero-terminated string, and the file data is not relied on to end with one.
    data.push_back('\0');
    document->Parse(data.data(), nullptr, TIXML_DEFAULT_ENCODING);
    return FinishParse();
}

XmlNode* XmlRoot::GetRootNode() {
    if (!parsed_ || !document_) return nullptr;
    TiXmlElement* element = document_->FirstChildElement();
    return element ? CreateNode(element) : nullptr;
}

XmlNode* XmlRoot::CreateNode(TiXmlNode* node) {
    // The counter is not reset by a new parse, so handles of an earlier document do not share ids
    // with new ones.
    const int32_t id = handleCounter_++;
    auto* handle = new XmlNode(node, id, this);
    handle->autorelease();
    nodes_[id] = handle;
    return handle;
}

void XmlRoot::DeleteMe() {
    std::map<int32_t, XmlNode*> nodes;
    // Emptying nodes_ first leaves the loop a private copy. Detached handles have no root, so
    // their later destruction does not call back into this object.
    nodes.swap(nodes_);
    for (auto& entry : nodes) entry.second->Detach();
}

void XmlRoot::Clear() {
    DeleteMe();
    document_.reset();
    parsed_ = false;
    version_.clear();
    encoding_.clear();
}

// Splits on both slash kinds and resolves the parts on a stack: "a/./b\\../c.xml" pushes a and b,
// pops b and gives "a/c.xml". On failure out is left untouched.
bool XmlRoot::NormalizeRelativePath(const std::string& path, std::string* out) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&]() {
        if (part == "..") {
            // A ".." with nothing left to pop would climb above the root, so the path is refused
            // even if later parts would lead back.
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
        return true;
    };
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!flush()) return false;
        } else {
            part += c;
        }
    }
    // The last part has no separator after it and needs its own flush. A path that resolves to
    // nothing, such as "a/..", is refused.
    if (!flush() || parts.empty()) return false;
    out->clear();
    for (const std::string& p : parts) {
        if (!out->empty()) *out += '/';
        *out += p;
    }
    return true;
}
