#pragma once

#include "core/object.h"
#include "core/stream.h"
#include "gates/http_session.h"

#include <cstdint>
#include <string>

// What a send log records about the program around the send.
struct TSendLogEnvironment {
    std::string DataFolder;  // the data folder, program text ending with a separator
    std::string VersionText; // the program's version text
    int32_t GatesVersion = 0;
    TNetworkSettings Network; // the proxy lines of "info.txt"; the password is never written
};

// The data folder, the version record and the network settings of the running program.
TSendLogEnvironment CurrentSendLogEnvironment();

// The protocol of the last send: a folder that each logged send empties first, numbered files and an
// information file. File errors are not caught here; they reach whoever asked for the entry.
class TSendLogger : public TObject {
public:
    // Creates the log folder with any missing parents. Without an environment: the running program's.
    explicit TSendLogger(std::string gateText);
    TSendLogger(std::string gateText, TSendLogEnvironment environment);

    // Running number of the next file, 1 after BeginLog.
    int32_t Counter = 0;
    std::string GateText;

    // Data folder + "Log" + separator (program text, ends with a separator).
    virtual std::string LogFolder() const;
    // Empties the folder, restarts the numbering and writes "info.txt".
    virtual void BeginLog();
    virtual void EndLog() {}

    // Deletes every file (not sub-folders) of the folder.
    void ClearFolder();
    // Counter in decimal, at least two digits.
    std::string CounterText() const;
    void NextCounter() { ++Counter; }

protected:
    TSendLogEnvironment Environment;
};

// The log of a send's HTTP exchanges, written by the HTTP session around every request.
class THTTPLogger : public TSendLogger {
public:
    explicit THTTPLogger(std::string gateText);
    THTTPLogger(std::string gateText, TSendLogEnvironment environment);

    // Data folder + "Log/HTTP/" with the native separator.
    std::string LogFolder() const override;
    // The inherited information lines, then the proxy lines.
    void BeginLog() override;

    // Writes one header file and, when the session's document is not empty, one body file; direction 0
    // before the request (marker "s"), 1 after it (marker "r").
    void LogExchange(TMyHTTPSend& session, const std::string& method, int direction);
    // Writes a ZIP archive (deflated entries) of every file of the folder into the stream.
    bool PackLogs(TStream& stream);

    // The body file's extension for a MIME type (".jpg", ".gif", ".png", ".htm", else ".txt").
    static std::string ExtensionFor(const std::string& mimeType);
};
