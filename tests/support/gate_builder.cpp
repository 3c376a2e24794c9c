#include "support/gate_builder.h"

#include <fstream>
#include <stdexcept>

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + escaped(text) + "</" + name + ">";
}

} // namespace

std::string GateElementXml(const TestGate& gate) {
    std::string x = "<gate>";
    x += element("name", gate.name);
    x += element("caption", gate.caption.empty() ? gate.name : gate.caption);
    x += element("type", gate.type);
    x += element("class", gate.gateClass);
    x += element("version", std::to_string(gate.version));
    x += element("priority", std::to_string(gate.priority));
    x += "<prefixlist>";
    for (const auto& r : gate.ranges) {
        x += "<prefix start=\"" + escaped(r.start) + "\"";
        if (!r.end.empty()) x += " end=\"" + escaped(r.end) + "\"";
        if (!r.format.empty()) x += " format=\"" + escaped(r.format) + "\"";
        if (r.tag != 0) x += " tag=\"" + std::to_string(r.tag) + "\"";
        x += "/>";
    }
    x += "</prefixlist><info>";
    for (const auto& [n, v] : gate.info)
        x += element(n, v);
    x += "</info><classprops>";
    for (const auto& [n, v] : gate.classProps)
        x += element(n, v);
    x += "</classprops></gate>";
    return x;
}

std::string GateSetXml(const std::string& version, const std::vector<TestGate>& gates) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gates version=\"" + escaped(version) + "\">\n";
    for (const auto& g : gates)
        x += GateElementXml(g) + "\n";
    return x + "</gates>\n";
}

void WriteTestFile(const std::string& nativePath, const std::string& bytes) {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write test file '" + nativePath + "'");
}
