#pragma once

#include <pugixml.hpp>

#include <functional>
#include <stdexcept>
#include <string>

class TStream;

// A gate file that cannot be opened. Documents that are not XML raise EXmlError (core/xml_document.h),
// damaged ".gz" files EGzipError (core/gzip.h); all three are std::runtime_error with program text.
class EGateImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the import shows the error of a gate that failed (program text): a message box in the program,
// standard error in zelnoria-cli. The default writes to standard error.
using TImportErrorSink = std::function<void(const std::string& message)>;
// Installs the sink and returns the previous one; an empty sink restores the default.
TImportErrorSink SetImportErrorSink(TImportErrorSink sink);
// Hands a message to the current sink (also for callers that catch what leaves the file operations).
void ReportImportError(const std::string& message);

// Gate definitions from XML into the gates database (GlobalDatabase, opened).
//
// One gate element is one unit: it is written completely or, on any error, not at all, and the error goes
// to the sink. Under the version test a gate is written only when its "version" is above the stored one.

// Imports or deletes the gate of one element; true also when the version test skipped it.
bool ImportGate(const pugi::xml_node& element, bool skipVersionTest);
// ImportGate for the element children of root in order, stopping at the first failure; gates written
// before it stay. True when all succeeded.
bool ImportGateList(const pugi::xml_node& root, bool skipVersionTest);
// A single-gate document: ImportGate of its top element. The gate-set version is not touched.
bool ImportGateStream(TStream& stream, bool skipVersionTest);
bool ImportGateFile(const std::string& path, bool skipVersionTest);
// A gate-set document: ImportGateList of its top element and, when all succeeded, its "version" recorded
// in the gates database and in GlobalVersion.
bool ImportGatesStream(TStream& stream, bool skipVersionTest);
// As ImportGatesStream; a name ending in ".gz" is read through gzip first.
bool ImportGatesFile(const std::string& path, bool skipVersionTest);

// A file named on the command line or "ImportGate.xml": a single gate or a gate set, without the version
// test. What leaves the import (a file that cannot be opened or read) goes to the sink too, so that the
// caller goes on with its next file.
bool ImportSwitchFile(const std::string& path, bool gateSet);

// Outside single-quoted strings, runs of blanks shrink to one and tabs disappear; everything else stays.
std::string CompactScript(const std::string& text);
