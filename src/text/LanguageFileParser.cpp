#include "text/LanguageFileParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

// True for a zlib header (deflate method, header check bits).
bool LooksCompressed(const unsigned char* data, size_t size) {
    return size >= 2 && (data[0] & 0x0F) == 8 && (data[0] >> 4) <= 7 && ((data[0] << 8) | data[1]) % 31 == 0;
}

enum class InflateOutcome { Done, NotAStream, TooLarge };

// Inflates one complete zlib stream into *out, stopping at the limit.
InflateOutcome InflateBounded(const unsigned char* data, size_t size, std::string* out) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return InflateOutcome::NotAStream;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
    std::vector<unsigned char> chunk(64 * 1024);
    InflateOutcome outcome = InflateOutcome::NotAStream;
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = chunk.size() - stream.avail_out;
        if (out->size() + produced > kMaxLanguageText) {
            outcome = InflateOutcome::TooLarge;
            break;
        }
        out->append(reinterpret_cast<const char*>(chunk.data()), produced);
        if (status == Z_STREAM_END) {
            outcome = InflateOutcome::Done;
            break;
        }
        if (status != Z_OK || (stream.avail_in == 0 && produced == 0)) break;
    }
    inflateEnd(&stream);
    if (outcome != InflateOutcome::Done) out->clear();
    return outcome;
}

struct ParseState {
    LanguageTable* table = nullptr;
    std::string key;
    std::string* text = nullptr;  // the current element's entry, once its first piece arrived
    bool inside = false;
    int errorLine = 0;
    bool failed = false;
};

// libxml2 hands attribute values over without entity substitution, with every
// "&" written as "&#38;"; turning those back gives the decoded value.
std::string DecodeAttribute(const xmlChar* value, const xmlChar* end) {
    std::string raw(reinterpret_cast<const char*>(value), static_cast<size_t>(end - value));
    if (raw.find('&') == std::string::npos) return raw;
    std::string decoded;
    decoded.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        if (raw.compare(i, 5, "&#38;") == 0) {
            decoded.push_back('&');
            i += 5;
        } else {
            decoded.push_back(raw[i++]);
        }
    }
    return decoded;
}

void OnStartElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaulted,
                    const xmlChar** attributes) {
    auto* state = static_cast<ParseState*>(context);
    state->inside = false;
    state->text = nullptr;
    if (std::strcmp(reinterpret_cast<const char*>(localname), "words") != 0) return;
    // Five pointers per attribute: local name, prefix, URI, value, end of value.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        if (attribute[1] == nullptr && std::strcmp(reinterpret_cast<const char*>(attribute[0]), "key") == 0) {
            state->key = DecodeAttribute(attribute[3], attribute[4]);
            state->inside = true;
            return;
        }
    }
}

void OnEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* state = static_cast<ParseState*>(context);
    state->inside = false;
    state->text = nullptr;
}

void OnCharacters(void* context, const xmlChar* text, int length) {
    auto* state = static_cast<ParseState*>(context);
    if (!state->inside || length <= 0) return;
    // A new key takes the text; a repeated one, or the next piece of the same text, appends.
    if (!state->text) state->text = &(*state->table)[state->key];
    state->text->append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
}

void OnError(void* context, xmlError* error) {
    auto* state = static_cast<ParseState*>(context);
    if (!error || error->level < XML_ERR_ERROR) return;
    if (!state->failed) state->errorLine = error->line;
    state->failed = true;
}

void IgnoreGenericError(void*, const char*, ...) {}

void EscapeInto(const std::string& text, bool quotes, std::string* out) {
    for (char c : text) {
        switch (c) {
            case '&': out->append("&amp;"); break;
            case '<': out->append("&lt;"); break;
            case '>': out->append("&gt;"); break;
            // Line ends are normalised on reading, so a carriage return goes as a reference.
            case '\r': out->append("&#13;"); break;
            case '"':
            case '\n':
            case '\t':
                // Attribute values are normalised on reading: these go as references.
                if (quotes) {
                    out->append(c == '"' ? "&quot;" : c == '\n' ? "&#10;" : "&#9;");
                    break;
                }
                [[fallthrough]];
            default: out->push_back(c);
        }
    }
}

}  // namespace

LanguageParseResult ParseLanguageBytes(const void* data, size_t size, LanguageTable* table) {
    LanguageParseResult result;
    table->clear();
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string inflated;
    if (bytes && LooksCompressed(bytes, size)) {
        switch (InflateBounded(bytes, size, &inflated)) {
            case InflateOutcome::Done:
                bytes = reinterpret_cast<const unsigned char*>(inflated.data());
                size = inflated.size();
                break;
            case InflateOutcome::TooLarge: result.tooLarge = true; return result;
            case InflateOutcome::NotAStream: break;
        }
    }

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = OnStartElement;
    handler.endElementNs = OnEndElement;
    handler.characters = OnCharacters;
    handler.cdataBlock = OnCharacters;
    handler.serror = OnError;
    // No entity declarations are kept and no external subset or entity is
    // resolved: references to them stay unexpanded (or fail the parse).

    // Some libxml2 errors (encodings) bypass the structured handler and print:
    // they are told through the parse result instead.
    const xmlGenericErrorFunc previousHandler = xmlGenericError;
    void* const previousContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);

    ParseState state;
    state.table = table;
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, &state, nullptr, 0, nullptr);
    if (!context) {
        xmlSetGenericErrorFunc(previousContext, previousHandler);
        return result;
    }
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOCDATA);
    // Pushed in pieces, so a length past int never reaches the parser at once.
    constexpr size_t kPiece = 1 << 20;
    const char* cursor = reinterpret_cast<const char*>(bytes);
    size_t left = bytes ? size : 0;
    while (left > 0 && !state.failed) {
        const size_t piece = std::min(left, kPiece);
        xmlParseChunk(context, cursor, static_cast<int>(piece), 0);
        cursor += piece;
        left -= piece;
    }
    if (!state.failed) xmlParseChunk(context, nullptr, 0, 1);
    const bool wellFormed = context->wellFormed != 0 && !state.failed;
    if (!wellFormed && state.errorLine == 0) state.errorLine = context->input ? context->input->line : 0;
    // A document libxml2 made on its own to hold declarations from an internal subset.
    if (context->myDoc) xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
    xmlSetGenericErrorFunc(previousContext, previousHandler);
    result.errorLine = state.errorLine;
    result.ok = wellFormed;
    if (!result.ok) table->clear();
    return result;
}

std::string WriteLanguageFile(const LanguageTable& table) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
    for (const auto& [key, text] : table) {
        out.append("    <words key=\"");
        EscapeInto(key, true, &out);
        out.append("\">");
        EscapeInto(text, false, &out);
        out.append("</words>\n");
    }
    out.append("</root>\n");
    return out;
}
