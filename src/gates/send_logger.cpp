#include "gates/send_logger.h"

#include "core/date_utils.h"
#include "core/encoding.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/version.h"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char Separator = '\\';
#else
constexpr char Separator = '/';
#endif

void WriteFile(const std::string& name, const std::string& content, bool append) {
    std::ofstream out(NativePath(name), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write the send log file '" + toUtf8(name) + "'");
}

std::tm LocalNow(int* milliseconds) {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    *milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return tm;
}

// Methods come from gate scripts: anything but letters, digits, '-' and '_' would change the file's path.
std::string FileNamePart(const std::string& method) {
    std::string part = method;
    for (char& c : part) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '_'))
            c = '_';
    }
    return part;
}

constexpr zip_uint32_t DeflateLevel = 6;

// The end record of a ZIP archive without entries (libzip writes nothing at all for one).
const char EmptyZip[22] = {'P', 'K', 5, 6};

std::string ZipErrorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

} // namespace

TSendLogEnvironment CurrentSendLogEnvironment() {
    TSendLogEnvironment environment;
    environment.DataFolder = GlobalPaths.DataFolder;
    environment.VersionText = GlobalVersion.VersionText;
    environment.GatesVersion = GlobalVersion.GatesVersion;
    environment.Network = NetworkSettingsFromOptions();
    return environment;
}

TSendLogger::TSendLogger(std::string gateText, TSendLogEnvironment environment)
    : GateText(std::move(gateText)), Environment(std::move(environment)) {
    fs::create_directories(NativePath(TSendLogger::LogFolder()));
}

std::string TSendLogger::LogFolder() const {
    return Environment.DataFolder + "Log" + Separator;
}

void TSendLogger::ClearFolder() {
    const fs::path folder = NativePath(LogFolder());
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (const auto& entry : fs::directory_iterator(folder))
        if (!entry.is_directory()) fs::remove(entry.path());
}

std::string TSendLogger::CounterText() const {
    std::string text = std::to_string(Counter);
    return text.size() < 2 ? "0" + text : text;
}

void TSendLogger::BeginLog() {
    ClearFolder();
    Counter = 1;
    std::string info = "Zelnoria v." + Environment.VersionText + "\r\n";
    info += "Gates v." + std::to_string(Environment.GatesVersion) + "\r\n";
    info += "Gate: " + GateText + "\r\n";
    info += "TimeZone: " + TimeZone() + "\r\n";
    info += "TimeZoneBias: " + std::to_string(TimeZoneBias()) + "\r\n";
    info += std::string("TimeZoneDaylight: ") + (TimeZoneDaylight() ? "True" : "False");
    WriteFile(LogFolder() + "info.txt", info, false);
}

TSendLogger::TSendLogger(std::string gateText) : TSendLogger(std::move(gateText), CurrentSendLogEnvironment()) {}

THTTPLogger::THTTPLogger(std::string gateText) : THTTPLogger(std::move(gateText), CurrentSendLogEnvironment()) {}

THTTPLogger::THTTPLogger(std::string gateText, TSendLogEnvironment environment)
    : TSendLogger(std::move(gateText), std::move(environment)) {
    fs::create_directories(NativePath(LogFolder()));
}

std::string THTTPLogger::LogFolder() const {
    return Environment.DataFolder + "Log" + Separator + "HTTP" + Separator;
}

void THTTPLogger::BeginLog() {
    TSendLogger::BeginLog();
    const TNetworkSettings& net = Environment.Network;
    std::string host = net.ProxyHost, port = std::to_string(net.ProxyPort);
    if (AnsiSameText(net.Proxy, "IE")) {
        TProxySetting system = GetIEProxy("http");
        host = system.Host;
        port = system.Port;
    }
    std::string lines = "\r\nProxyMethod: " + net.Proxy + "\r\n";
    lines += "ProxyHost: " + host + "\r\n";
    lines += "ProxyPort: " + port + "\r\n";
    if (net.ProxyAuth) lines += "ProxyUser: " + net.ProxyName + "\r\n";
    WriteFile(LogFolder() + "info.txt", lines, true);
}

std::string THTTPLogger::ExtensionFor(const std::string& mimeType) {
    static const std::pair<const char*, const char*> rules[] = {
        {"image/jpeg", ".jpg"}, {"image/jpg", ".jpg"}, {"image/pjpeg", ".jpg"},
        {"image/gif", ".gif"},  {"image/png", ".png"}, {"text/html", ".htm"},
    };
    const std::string mime = AnsiLowerCase(mimeType);
    for (const auto& [text, extension] : rules)
        if (mime.find(text) != std::string::npos) return extension;
    return ".txt";
}

void THTTPLogger::LogExchange(TMyHTTPSend& session, const std::string& method, int direction) {
    const std::string base =
        LogFolder() + CounterText() + "_" + FileNamePart(method) + "_" + (direction == 0 ? "s" : "r");
    std::string text;
    if (direction == 0) text += method + " " + session.URL + " HTTP " + session.Protocol + "\r\n";
    for (const auto& line : session.Headers)
        text += line + "\r\n";
    text += "Cookies:\r\n";
    for (const auto& cookie : session.Cookies)
        text += cookie + "\r\n";
    int ms = 0;
    std::tm now = LocalNow(&ms);
    char time[64];
    std::snprintf(time, sizeof time, "%02d %02d %04d %02d:%02d:%02d:%03d", now.tm_mday, now.tm_mon + 1,
                  now.tm_year + 1900, now.tm_hour, now.tm_min, now.tm_sec, ms);
    text += std::string("CurTime: ") + time;
    WriteFile(base + "_1h.txt", text, false);
    if (session.Document.Size() > 0) {
        WriteFile(base + "_2c" + ExtensionFor(session.MimeType), session.Document.Data(), false);
        session.Document.SetPosition(0);
    }
    NextCounter();
}

bool THTTPLogger::PackLogs(TStream& stream) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(NativePath(LogFolder()))) {
        if (entry.is_directory()) continue;
        const std::u8string name = entry.path().filename().u8string();
        // Opened by its path object: a narrow name would not reach every profile folder on Windows.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || in.bad())
            throw std::runtime_error("cannot read the send log file '" + toUtf8(PathText(entry.path())) + "'");
        files.emplace_back(std::string(name.begin(), name.end()), std::move(content));
    }
    if (files.empty()) {
        stream.Write(EmptyZip, sizeof EmptyZip);
        return true;
    }

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw std::runtime_error("cannot pack the send log: " + ZipErrorText(&error));
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferOwner(buffer, &zip_source_free);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot pack the send log: " + ZipErrorText(&error));
    const std::time_t packed = std::time(nullptr);
    for (const auto& [name, data] : files) {
        zip_source_t* content = zip_source_buffer(archive, data.data(), data.size(), 0);
        zip_int64_t index = content ? zip_file_add(archive, name.c_str(), content, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (content) zip_source_free(content);
            std::string message = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot pack the send log file '" + name + "': " + message);
        }
        auto i = static_cast<zip_uint64_t>(index);
        // zlib's default level; libzip's own default (9) would also mark the entry with a flag.
        zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, DeflateLevel);
        zip_file_set_mtime(archive, i, packed, 0);
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_DOS, 0);
    }
    if (zip_close(archive) != 0) {
        std::string message = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot pack the send log: " + message);
    }

    zip_stat_t st;
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
        throw std::runtime_error("cannot read the packed send log");
    std::string bytes(static_cast<size_t>(st.size), '\0');
    zip_int64_t got = zip_source_read(buffer, bytes.data(), st.size);
    zip_source_close(buffer);
    if (got != static_cast<zip_int64_t>(st.size)) throw std::runtime_error("cannot read the packed send log");
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return true;
}
