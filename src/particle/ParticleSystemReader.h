#pragma once
// Reads and writes effect files: root (any name; written "ParticleSystem"),
// "Technique", "Emitter", "Affector", "render" and "dyn" elements whose texts
// are setting values. Skipped elements can be reported as warnings.
#include <cstddef>
#include <string>
#include <vector>

class CCMyParticleSystem;
class TiXmlElement;

class CCParticleSystemReader {
public:
    // Deepest element nesting accepted; deeper documents are refused before
    // the XML parser (which recurses per level) sees them.
    static constexpr int kMaxDepth = 256;

    // Parses exactly length bytes into system; false for invalid XML, a
    // document without an element, or one nested too deep.
    bool ParseBytes(const char* bytes, size_t length, CCMyParticleSystem* system);
    // Applies a parsed root element to system.
    void ParseRoot(const TiXmlElement* root, CCMyParticleSystem* system);
    // The effect file text of system.
    std::string Write(const CCMyParticleSystem* system) const;

    // Collects "ignored line <row>: <element> (<reason>)" for each skipped element; null stops.
    void SetWarnings(std::vector<std::string>* sink) { warnings_ = sink; }
    // Whether the element nesting of the bytes stays within maxDepth.
    static bool NestingWithin(const char* bytes, size_t length, int maxDepth);

private:
    void Warn(const TiXmlElement* element, const char* reason) const;
    std::vector<std::string>* warnings_ = nullptr;
};
