#include "update/DiffNameReply.h"

#include <cstdint>

#include <json-c/json.h>

namespace {

// The answer is one flat object; a little nesting in members we skip is
// tolerated, but a hostile answer must not make the reader dig deep.
constexpr int kMaxDepth = 16;

bool IsTrailingBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// The parsed text, or null unless the whole text (but trailing blanks and the zero
// bytes that end the service's buffers) is one JSON value.
json_object* ParseWhole(const char* text, size_t length) {
    while (length > 0 && IsTrailingBlank(text[length - 1])) --length;
    if (length == 0 || length > size_t(INT32_MAX)) return nullptr;
    json_tokener* tokener = json_tokener_new_ex(kMaxDepth);
    if (!tokener) return nullptr;
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT);
    json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(length));
    const bool whole = root && json_tokener_get_error(tokener) == json_tokener_success &&
                       json_tokener_get_parse_end(tokener) == length;
    json_tokener_free(tokener);
    if (whole) return root;
    json_object_put(root);
    return nullptr;
}

}  // namespace

bool ParseDiffNameReply(const char* text, size_t length, DiffNameReply& out) {
    out = DiffNameReply();
    if (!text) return false;
    json_object* root = ParseWhole(text, length);
    if (!json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        return false;
    }
    json_object* member = nullptr;
    // A code written as text or with a fraction is no code.
    if (json_object_object_get_ex(root, "code", &member) && json_object_is_type(member, json_type_int)) {
        out.has_code = true;
        out.code = json_object_get_int64(member);
    }
    if (json_object_object_get_ex(root, "msg", &member) && json_object_is_type(member, json_type_string)) {
        out.has_msg = true;
        out.msg.assign(json_object_get_string(member), size_t(json_object_get_string_len(member)));
    }
    json_object_put(root);
    return true;
}

bool IsSafeDiffListName(const std::string& name) {
    if (name.empty() || name.size() > 63 || name == "." || name == "..") return false;
    if (name.find("..") != std::string::npos) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '?' || c == '#' || c == '%') return false;
    }
    return true;
}

std::string ToLayout2Name(const std::string& name) {
    std::string out;
    size_t from = 0;
    for (size_t at = name.find(".zip"); at != std::string::npos; at = name.find(".zip", from)) {
        out.append(name, from, at - from);
        out += "_v2.zip";
        from = at + 4;
    }
    out.append(name, from, std::string::npos);
    return out;
}
