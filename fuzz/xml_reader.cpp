// Feeds hostile text to the script XML reader and walks whatever it accepted:
// the declaration, every element's text, attributes and children, then drops
// the document while handles are still held.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "util/XmlNode.h"
#include "util/XmlRoot.h"

namespace {

size_t Walk(XmlNode* node, int depth) {
    if (!node || depth > 32) return 0;
    size_t seen = 1;
    if (const char* text = node->GetText()) seen += std::string(text).size();
    std::map<std::string, std::string> attributes;
    node->GetAllAttribute(attributes);
    std::vector<std::string> tags;
    node->GetChildTagList(tags);
    for (const std::string& tag : tags) {
        if (const char* value = node->GetAttribute(tag.c_str())) seen += std::string(value).size();
        std::vector<XmlNode*> children;
        node->GetNodes(tag.c_str(), children);
        for (XmlNode* child : children) seen += Walk(child, depth + 1);
        seen += Walk(node->GetSingleNode(tag.c_str()), depth + 1);
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    XmlRoot* root = new XmlRoot();
    size_t seen = 0;
    if (root->ParseXmlStr(text.c_str())) {
        seen += std::string(root->GetVersion()).size() + std::string(root->GetEncoding()).size();
        XmlNode* top = root->GetRootNode();
        seen += Walk(top, 0);
        if (top) top->retain();
        root->Clear();
        // A handle that outlived its document answers nothing.
        if (top) {
            seen += top->GetText() != nullptr;
            top->release();
        }
    }
    root->release();
    eng::AutoreleasePool::current().drain();
    return seen == size_t(-1);
}
