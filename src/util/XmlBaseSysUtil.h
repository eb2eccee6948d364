#pragma once
// Two shortcuts scripts use to read an XML document in one call.
#include "util/XmlRoot.h"

class BaseSysUtil {
public:
    // XmlRoot::create(path, false): an auto-released document read from a file.
    XmlRoot* ReadXmlFile(const char* path) const { return XmlRoot::create(path, false); }
    // XmlRoot::create(text, true): an auto-released document parsed from text.
    XmlRoot* ReadXmlStr(const char* text) const { return XmlRoot::create(text, true); }
};
