/*
 * Turns effect file text into calls on a particle system and writes such a system back out as
 * text. Reading scans the raw bytes for nesting depth, lets TinyXML build a document and then
 * walks it from the root: plain elements become settings, while techniques and their parts are
 * created first and filled in afterwards. An element that can't be used is skipped and reading
 * goes on with the next. Writing walks the same tree and saves the settings that each object
 * lists.
 */
#include "particle/ParticleSystemReader.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "particle/DynamicAttribute.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleAffector.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleRenderer.h"
#include "particle/ParticleTechnique.h"

namespace {

bool Named(const TiXmlElement* e, const char* name) { return std::strcmp(e->Value(), name) == 0; }

// The dynamic attribute a "dyn" element describes, or null with why.
DynamicAttribute* MakeDyn(const TiXmlElement* e, const char** why) {
    const char* kind = e->Attribute("dyn_type");
    DynamicAttribute* attribute = nullptr;
    if (!e->Attribute("type")) *why = "no type";
    else if (!kind) *why = "no dyn_type";
    else if (!std::strcmp(kind, "fixed")) attribute = new DynamicAttributeFixed();
    else if (!std::strcmp(kind, "random")) attribute = new DynamicAttributeRandom();
    else if (!std::strcmp(kind, "curve_linear")) attribute = new DynamicAttributeCurved(DynamicAttributeCurved::kLinear);
    else if (!std::strcmp(kind, "curve_spline")) attribute = new DynamicAttributeCurved(DynamicAttributeCurved::kSpline);
    else *why = "unknown dyn_type";
    // Each branch that leaves attribute null has set *why, so the caller can report the reason as
    // it is.
    if (!attribute) return nullptr;
    // The element name of a child is the setting's key and its text the value; a child without
    // text is passed over silently.
    for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        if (c->GetText()) attribute->SetAttribute(c->Value(), c->GetText());
    }
    return attribute;
}

// Plain settings become child elements named after the setting; dynamic attributes follow as the
// "dyn" elements that MakeDyn reads.
void WriteSettings(TiXmlElement* into, const CCParticleAttribute& object) {
    for (const std::string& name : object.SavedSettingNames()) {
        std::string text;
        // An empty value is left out, since reading would find an element without text and warn
        // instead of setting it.
        if (!object.GetAttributeText(name.c_str(), text) || text.empty()) continue;
        TiXmlElement setting(name.c_str());
        setting.InsertEndChild(TiXmlText(text.c_str()));
        into->InsertEndChild(setting);
    }
    for (const auto& [name, attribute] : object.SavedDynAttributes()) {
        TiXmlElement dyn("dyn");
        dyn.SetAttribute("dyn_type", attribute->TypeName());
        dyn.SetAttribute("type", name.c_str());
        for (const auto& [key, value] : attribute->SavedSettings()) {
            TiXmlElement child(key.c_str());
            child.InsertEndChild(TiXmlText(value.c_str()));
            dyn.InsertEndChild(child);
        }
        into->InsertEndChild(dyn);
    }
}

}  // namespace

void CCParticleSystemReader::Warn(const TiXmlElement* element, const char* reason) const {
    if (!warnings_) return;
    warnings_->push_back("ignored line " + std::to_string(element->Row()) + ": " + element->Value() + " (" + reason +
                         ")");
}

// Scans once without recursion: an opening tag adds a level, a closing tag takes one away, a
// self-closing one changes nothing. Whether the tags match is left to the parser.
bool CCParticleSystemReader::NestingWithin(const char* bytes, size_t length, int maxDepth) {
    int depth = 0;
    size_t i = 0;
    // Moves i behind the next end marker. Without one, i lands beyond length and stops the main
    // loop: with length 10 and a marker of 3 the search gives up at 8 and leaves i at 11.
    auto skipPast = [&](const char* end) {
        const size_t n = std::strlen(end);
        while (i + n <= length && std::memcmp(bytes + i, end, n) != 0) ++i;
        i += n;
    };
    while (i < length) {
        if (bytes[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA may contain angle brackets, so they are tested before the general "!"
        // case, which stops at the first ">".
        if (i + 3 < length && !std::memcmp(bytes + i, "<!--", 4)) {
            skipPast("-->");
        } else if (i + 8 < length && !std::memcmp(bytes + i, "<![CDATA[", 9)) {
            skipPast("]]>");
        } else if (i + 1 < length && (bytes[i + 1] == '?' || bytes[i + 1] == '!')) {
            skipPast(">");
        } else if (i + 1 < length && bytes[i + 1] == '/') {
            --depth;
            skipPast(">");
        } else {
            // An opening tag; quoted attribute values may hold ">".
            char quote = 0;
            // Keeps the last visible character before the closing bracket; a slash there marks an
            // element without children, with or without a blank after it.
            char last = 0;
            ++i;
            while (i < length && (quote || bytes[i] != '>')) {
                if (quote && bytes[i] == quote) quote = 0;
                else if (!quote && (bytes[i] == '"' || bytes[i] == '\'')) quote = bytes[i];
                if (bytes[i] > ' ') last = bytes[i];
                ++i;
            }
            ++i;
            // Gives up as soon as the limit is passed: with maxDepth 2, the third element open at
            // once returns false.
            if (last != '/' && ++depth > maxDepth) return false;
        }
    }
    return true;
}

bool CCParticleSystemReader::ParseBytes(const char* bytes, size_t length, CCMyParticleSystem* system) {
    if (!bytes || !NestingWithin(bytes, length, kMaxDepth)) return false;
    // The parser wants a terminated string; the bytes may not have one. It also
    // skips the rest of a multi-byte character without looking, so zeros follow
    // the text for a lead byte at its very end to land on.
    std::string text(bytes, strnlen(bytes, length));
    text.append(8, '\0');
    TiXmlDocument document;
    document.Parse(text.c_str());
    // Nothing has touched system up to here, so a false result leaves it as it was.
    if (document.Error() || !document.RootElement()) return false;
    ParseRoot(document.RootElement(), system);
    return true;
}

void CCParticleSystemReader::ParseRoot(const TiXmlElement* root, CCMyParticleSystem* system) {
    // This setting is an attribute of the root, not a child element; Write puts it in the same
    // place.
    if (const char* cycle = root->Attribute("is_cycle")) system->SetAttribute("is_cycle", cycle);
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (!Named(e, "Technique")) {
            if (!e->GetText()) Warn(e, "no text");
            else if (!system->SetAttribute(e->Value(), e->GetText())) Warn(e, "unknown setting");
            continue;
        }
        CCParticleTechnique* technique = system->CreateTechnique();
        for (const TiXmlElement* t = e->FirstChildElement(); t; t = t->NextSiblingElement()) {
            const bool structural = Named(t, "Emitter") || Named(t, "Affector") || Named(t, "render");
            if (!structural) {
                if (!t->GetText()) Warn(t, "no text");
                else if (!technique->SetAttribute(t->Value(), t->GetText())) Warn(t, "unknown setting");
                continue;
            }
            const char* type = t->Attribute("type");
            if (!type) {
                Warn(t, "no type");
                continue;
            }
            CCParticleAttribute* object = nullptr;
            // The object is created before its settings are read, so an affector is sorted in by
            // the weight it has at creation.
            if (Named(t, "Emitter")) object = technique->CreateEmitter(type);
            else if (Named(t, "Affector")) object = technique->CreateAffector(type, nullptr, true);
            else object = technique->CreateRender(type);
            // The whole element is dropped with its settings, under a single warning.
            if (!object) {
                Warn(t, "unknown type");
                continue;
            }
            for (const TiXmlElement* s = t->FirstChildElement(); s; s = s->NextSiblingElement()) {
                if (Named(s, "dyn")) {
                    const char* why = "";
                    // MakeDyn returns an object only if "type" is present, so the name passed on
                    // here is not null.
                    if (DynamicAttribute* dyn = MakeDyn(s, &why)) object->SetDynAttrib(s->Attribute("type"), dyn);
                    else Warn(s, why);
                } else if (!s->GetText()) {
                    Warn(s, "no text");
                } else if (!object->SetAttribute(s->Value(), s->GetText())) {
                    Warn(s, "unknown setting");
                }
            }
        }
    }
}

// InsertEndChild stores a copy of the element it is given. Each element must therefore be complete
// before it goes into its parent, and the locals may end with their block.
std::string CCParticleSystemReader::Write(const CCMyParticleSystem* system) const {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "utf-8", ""));
    TiXmlElement root("ParticleSystem");
    std::string cycle;
    system->GetAttributeText("is_cycle", cycle);
    root.SetAttribute("is_cycle", cycle.c_str());
    WriteSettings(&root, *system);
    for (int i = 0; i < system->GetNumTechniques(); ++i) {
        const CCParticleTechnique* technique = system->GetTechnique(i);
        TiXmlElement element("Technique");
        WriteSettings(&element, *technique);
        if (const CCParticleRenderer* renderer = technique->GetRender()) {
            TiXmlElement render("render");
            render.SetAttribute("type", renderer->GetType().c_str());
            WriteSettings(&render, *renderer);
            element.InsertEndChild(render);
        }
        for (int e = 0; e < technique->GetNumEmitters(); ++e) {
            const CCParticleEmitter* emitter = technique->GetEmitter(e);
            TiXmlElement child("Emitter");
            child.SetAttribute("type", emitter->GetType().c_str());
            WriteSettings(&child, *emitter);
            element.InsertEndChild(child);
        }
        // By ascending weight and, within one weight, in reverse run order:
        // reading puts each affector before the earlier ones of its weight.
        const int count = technique->GetNumAffectors();
        int group = 0;
        // Each round handles one run of neighbours with equal weight, from group up to but not
        // including end. Run order A (weight 1), B (2), C (2) is written A, C, B; reading then
        // inserts B in front of C and gets A, B, C again.
        while (group < count) {
            int end = group;
            const int weight = technique->GetAffector(group)->GetAffectorWeight();
            while (end < count && technique->GetAffector(end)->GetAffectorWeight() == weight) ++end;
            for (int a = end - 1; a >= group; --a) {
                const CCParticleAffector* affector = technique->GetAffector(a);
                TiXmlElement child("Affector");
                child.SetAttribute("type", affector->GetType().c_str());
                WriteSettings(&child, *affector);
                element.InsertEndChild(child);
            }
            group = end;
        }
        root.InsertEndChild(element);
    }
    document.InsertEndChild(root);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    document.Accept(&printer);
    // The text belongs to printer; the returned string is a copy made before printer goes away.
    return printer.CStr();
}
