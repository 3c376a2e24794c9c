#pragma once

#include <string>
#include <utility>
#include <vector>

// Gate XML for tests, written the way gate files come: UTF-8, one element per gate with "name", "caption",
// "type", "class", "version", "priority", "prefixlist", "info" and "classprops". Texts are UTF-8.
struct TestGateRange {
    std::string start;
    std::string end;    // left out when empty
    std::string format; // left out when empty
    int tag = 0;        // left out when 0
};

struct TestGate {
    std::string name;
    std::string type = "SMS";
    int version = 1;
    int priority = 10;
    std::vector<TestGateRange> ranges;
    std::vector<std::pair<std::string, std::string>> info;
    std::vector<std::pair<std::string, std::string>> classProps;
    std::string caption; // the name when empty
    std::string gateClass = "HTTP";
};

// One gate element (also a single-gate document without declaration).
std::string GateElementXml(const TestGate& gate);
// A gate-set document with its version attribute.
std::string GateSetXml(const std::string& version, const std::vector<TestGate>& gates);
// Writes bytes to a file; raises std::runtime_error when it cannot.
void WriteTestFile(const std::string& nativePath, const std::string& bytes);
