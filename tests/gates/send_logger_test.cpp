#include "gates/send_logger.h"

#include "core/paths.h"
#include "core/version.h"
#include "gates/http_session.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::set<std::string> FileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (!e.is_directory()) names.insert(e.path().filename().string());
    return names;
}

TSendLogEnvironment Environment(const TempDir& dir) {
    TSendLogEnvironment env;
    env.DataFolder = dir.str() + "/";
    env.VersionText = "1.0.0.1";
    env.GatesVersion = 77;
    env.Network.Proxy = "Direct";
    return env;
}

TNetworkSettings DirectSettings() {
    TNetworkSettings s;
    s.Proxy = "Direct";
    return s;
}

fs::path HttpFolder(const TempDir& dir) {
    return dir / "Log" / "HTTP";
}

uint16_t U16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
uint32_t U32(const std::string& s, size_t at) {
    return U16(s, at) | static_cast<uint32_t>(U16(s, at + 2)) << 16;
}

int RunShell(const std::string& command) {
    return std::system(command.c_str());
}

} // namespace

TEST(SendLogger, CounterTextHasAtLeastTwoDigits) {
    TempDir dir;
    THTTPLogger logger("Op v.3", Environment(dir));
    const std::vector<std::pair<int, std::string>> cases = {{1, "01"}, {9, "09"}, {10, "10"}, {11, "11"}, {100, "100"}};
    for (const auto& [counter, text] : cases) {
        logger.Counter = counter;
        EXPECT_EQ(logger.CounterText(), text);
    }
}

TEST(SendLogger, ExtensionFollowsTheMimeType) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"image/jpeg", ".jpg"},
        {"IMAGE/JPG", ".jpg"},
        {"image/pjpeg", ".jpg"},
        {"image/gif", ".gif"},
        {"image/png", ".png"},
        {"text/html; charset=utf-8", ".htm"},
        {"text/plain", ".txt"},
        {"application/x-www-form-urlencoded", ".txt"},
        {"", ".txt"},
    };
    for (const auto& [mime, extension] : cases)
        EXPECT_EQ(THTTPLogger::ExtensionFor(mime), extension) << mime;
}

TEST(SendLogger, ConstructionMakesTheFolders) {
    TempDir dir;
    TSendLogger base("g", Environment(dir));
    EXPECT_EQ(base.LogFolder(), dir.str() + "/Log/");
    THTTPLogger logger("g", Environment(dir));
    EXPECT_EQ(logger.LogFolder(), dir.str() + "/Log/HTTP/");
    EXPECT_TRUE(fs::is_directory(HttpFolder(dir)));
}

TEST(SendLogger, InfoFileHoldsProgramGateTimeZoneAndProxy) {
    TempDir dir;
    TSendLogEnvironment env = Environment(dir);
    env.Network.Proxy = "HTTP";
    env.Network.ProxyHost = "proxy.test";
    env.Network.ProxyPort = 3128;
    env.Network.ProxyAuth = true;
    env.Network.ProxyName = "alice";
    env.Network.ProxyPass = "s3cret-pass";
    THTTPLogger logger("Op v.3", env);
    logger.BeginLog();
    EXPECT_EQ(logger.Counter, 1);
    const std::string info = ReadText(HttpFolder(dir) / "info.txt");
    std::regex pattern(
        "Zelnoria v\\.1\\.0\\.0\\.1\r\nGates v\\.77\r\nGate: Op v\\.3\r\n"
        "TimeZone: ([+-])(\\d\\d)(\\d\\d)\r\nTimeZoneBias: (-?\\d+)\r\nTimeZoneDaylight: (True|False)\r\n"
        "ProxyMethod: HTTP\r\nProxyHost: proxy\\.test\r\nProxyPort: 3128\r\nProxyUser: alice\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, pattern)) << info;
    int bias = (std::stoi(m[2]) * 60 + std::stoi(m[3])) * (m[1] == "-" ? -1 : 1);
    EXPECT_EQ(std::stoi(m[4]), bias);
    EXPECT_EQ(info.find("s3cret-pass"), std::string::npos);
}

TEST(SendLogger, InfoFileWithoutAuthHasNoUserAndSystemProxyForIE) {
    TempDir dir;
    TSendLogEnvironment env = Environment(dir);
    env.Network.Proxy = "ie";
    env.Network.ProxyName = "bob";
    env.Network.ProxyPass = "pw-not-logged";
    const char* old = std::getenv("http_proxy");
    std::string saved = old ? old : "";
    setenv("http_proxy", "http://sys.proxy:8081/", 1);
    THTTPLogger logger("g", env);
    logger.BeginLog();
    if (old)
        setenv("http_proxy", saved.c_str(), 1);
    else
        unsetenv("http_proxy");
    const std::string info = ReadText(HttpFolder(dir) / "info.txt");
    EXPECT_NE(info.find("\r\nProxyMethod: ie\r\nProxyHost: sys.proxy\r\nProxyPort: 8081\r\n"), std::string::npos)
        << info;
    EXPECT_EQ(info.find("ProxyUser"), std::string::npos);
    EXPECT_EQ(info.find("pw-not-logged"), std::string::npos);
}

TEST(SendLogger, SecondLogEmptiesTheFolderButKeepsSubFolders) {
    TempDir dir;
    THTTPLogger first("g", Environment(dir));
    first.BeginLog();
    std::ofstream(HttpFolder(dir) / "01_GET_s_1h.txt") << "old";
    fs::create_directory(HttpFolder(dir) / "keep");
    THTTPLogger second("g", Environment(dir));
    second.BeginLog();
    EXPECT_EQ(FileNames(HttpFolder(dir)), (std::set<std::string>{"info.txt"}));
    EXPECT_TRUE(fs::is_directory(HttpFolder(dir) / "keep"));
}

TEST(SendLogger, RedirectedGetGivesFourHeaderFilesAndTheFinalPage) {
    TestHttpServer server;
    TestHttpResponse moved;
    moved.status = 302;
    moved.reason = "Found";
    moved.headers = {{"Location", "/final"}, {"Set-Cookie", "sid=9"}};
    server.Answer("/start", moved);
    TestHttpResponse page;
    page.headers = {{"Content-Type", "text/html"}};
    page.body = "<html>final</html>";
    server.Answer("/final", page);

    TempDir dir;
    THTTPLogger logger("Op v.3", Environment(dir));
    logger.BeginLog();
    TMyHTTPSend session(DirectSettings());
    session.Protocol = "1.1";
    session.Logger = &logger;
    session.Reset();
    session.FollowRedirects = true;
    ASSERT_TRUE(session.HTTPMethod("GET", server.url("/start")));

    EXPECT_EQ(FileNames(HttpFolder(dir)),
              (std::set<std::string>{"info.txt", "01_GET_s_1h.txt", "02_GET_r_1h.txt", "03_GET_s_1h.txt",
                                     "04_GET_r_1h.txt", "04_GET_r_2c.htm"}));
    EXPECT_EQ(logger.Counter, 5);
    const std::string request = ReadText(HttpFolder(dir) / "01_GET_s_1h.txt");
    EXPECT_EQ(request.rfind("GET " + server.url("/start") + " HTTP 1.1\r\nAccept: text/xml", 0), 0u) << request;
    EXPECT_TRUE(std::regex_search(request, std::regex("Cache-Control: no-cache\r\nCookies:\r\n"
                                                      "CurTime: \\d\\d \\d\\d \\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3}$")))
        << request;
    const std::string answer = ReadText(HttpFolder(dir) / "02_GET_r_1h.txt");
    EXPECT_EQ(answer.rfind("HTTP/1.1 302 Found\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("\r\n\r\nCookies:\r\nsid=9\r\nCurTime: "), std::string::npos) << answer;
    const std::string followed = ReadText(HttpFolder(dir) / "03_GET_s_1h.txt");
    EXPECT_EQ(followed.rfind("GET " + server.url("/final") + " HTTP 1.1\r\n", 0), 0u) << followed;
    EXPECT_EQ(ReadText(HttpFolder(dir) / "04_GET_r_2c.htm"), "<html>final</html>");
}

TEST(SendLogger, PostBodyIsLoggedBesideItsHeaderFile) {
    TestHttpServer server;
    TestHttpResponse ok;
    ok.headers = {{"Content-Type", "image/png"}};
    ok.body = std::string("\x89PNG\r\n\x1a\n\0\1", 10);
    server.Answer("/send", ok);
    TempDir dir;
    THTTPLogger logger("g", Environment(dir));
    logger.BeginLog();
    TMyHTTPSend session(DirectSettings());
    session.Logger = &logger;
    session.Reset();
    session.MimeType = "application/x-www-form-urlencoded";
    session.Document.WriteString("phone=%2B79011234567&text=hi");
    ASSERT_TRUE(session.HTTPMethod("POST", server.url("/send")));
    EXPECT_EQ(ReadText(HttpFolder(dir) / "01_POST_s_2c.txt"), "phone=%2B79011234567&text=hi");
    EXPECT_TRUE(fs::exists(HttpFolder(dir) / "01_POST_s_1h.txt"));
    EXPECT_EQ(ReadText(HttpFolder(dir) / "02_POST_r_2c.png"), ok.body);
}

TEST(SendLogger, MethodCannotLeadOutOfTheFolder) {
    TempDir dir;
    THTTPLogger logger("g", Environment(dir));
    logger.BeginLog();
    TMyHTTPSend session(DirectSettings());
    logger.LogExchange(session, "../../x", 0);
    EXPECT_TRUE(fs::exists(HttpFolder(dir) / "01_______x_s_1h.txt"));
    EXPECT_EQ(FileNames(dir.path()), std::set<std::string>{});
}

TEST(SendLogger, FileErrorsReachTheRequest) {
    TempDir dir;
    THTTPLogger logger("g", Environment(dir));
    logger.BeginLog();
    fs::remove_all(HttpFolder(dir));
    TMyHTTPSend session(DirectSettings());
    session.Logger = &logger;
    EXPECT_THROW(session.HTTPMethod("GET", "http://127.0.0.1:1/"), std::exception);
}

TEST(SendLogger, PackLogsWritesADeflatedZipThatUnzipAccepts) {
    TempDir dir;
    THTTPLogger logger("g", Environment(dir));
    logger.BeginLog();
    const std::map<std::string, std::string> files = {
        {"info.txt", ReadText(HttpFolder(dir) / "info.txt")},
        {"01_GET_s_1h.txt", std::string(5000, 'a') + "end"},
        {"02_GET_r_2c.png", std::string("\x89PNG\0\1\2\3", 8)},
    };
    for (const auto& [name, data] : files)
        std::ofstream(HttpFolder(dir) / name, std::ios::binary) << data;
    fs::create_directory(HttpFolder(dir) / "sub");

    TMemoryStream zip;
    const std::time_t packedFrom = std::time(nullptr);
    ASSERT_TRUE(logger.PackLogs(zip));
    const std::time_t packedTo = std::time(nullptr);
    const fs::path zipFile = dir / "log.zip";
    ASSERT_TRUE(zip.SaveToFile(zipFile.string()));
    EXPECT_EQ(RunShell("unzip -tq '" + zipFile.string() + "' >/dev/null"), 0);
    const fs::path out = dir / "out";
    ASSERT_EQ(RunShell("unzip -q '" + zipFile.string() + "' -d '" + out.string() + "'"), 0);
    for (const auto& [name, data] : files)
        EXPECT_EQ(ReadText(out / name), data) << name;
    EXPECT_EQ(FileNames(out).size(), 3u);

    // The entry properties, read from the archive itself.
    const std::string& z = zip.Data();
    size_t at = 0;
    int entries = 0;
    while (U32(z, at) == 0x04034b50) {
        EXPECT_EQ(U16(z, at + 4), 20) << "version needed";
        EXPECT_EQ(U16(z, at + 6), 0) << "flags";
        EXPECT_EQ(U16(z, at + 8), 8) << "deflate";
        EXPECT_EQ(U16(z, at + 28), 0) << "extra field";
        // The local time of packing, in the two-second steps of a DOS time.
        const uint16_t time = U16(z, at + 10), date = U16(z, at + 12);
        std::tm stamp{};
        stamp.tm_year = (date >> 9) + 80;
        stamp.tm_mon = ((date >> 5) & 15) - 1;
        stamp.tm_mday = date & 31;
        stamp.tm_hour = time >> 11;
        stamp.tm_min = (time >> 5) & 63;
        stamp.tm_sec = (time & 31) * 2;
        stamp.tm_isdst = -1;
        const std::time_t packed = std::mktime(&stamp);
        EXPECT_GE(packed, packedFrom - 2) << "DOS date and time";
        EXPECT_LE(packed, packedTo) << "DOS date and time";
        at += 30 + U16(z, at + 26) + U32(z, at + 18);
        ++entries;
    }
    EXPECT_EQ(entries, 3);
    while (U32(z, at) == 0x02014b50) {
        EXPECT_EQ(U16(z, at + 30), 0) << "extra field";
        EXPECT_EQ(U16(z, at + 32), 0) << "comment";
        EXPECT_EQ(U32(z, at + 38), 0u) << "external attributes";
        at += 46 + U16(z, at + 28) + U16(z, at + 30) + U16(z, at + 32);
    }
    ASSERT_EQ(U32(z, at), 0x06054b50u);
    EXPECT_EQ(U16(z, at + 10), 3) << "entry count";
    EXPECT_EQ(U16(z, at + 20), 0) << "archive comment";
    EXPECT_EQ(at + 22, z.size());
}

TEST(SendLogger, PackLogsOfAnEmptyFolderIsAnEmptyArchive) {
    TempDir dir;
    THTTPLogger logger("g", Environment(dir));
    TMemoryStream zip;
    ASSERT_TRUE(logger.PackLogs(zip));
    ASSERT_EQ(zip.Size(), 22);
    EXPECT_EQ(U32(zip.Data(), 0), 0x06054b50u);
}

TEST(SendLogger, WithoutAnEnvironmentTheRunningProgramsIsUsed) {
    TempDir dir;
    const TPath savedPaths = GlobalPaths;
    const TVersion savedVersion = GlobalVersion;
    GlobalPaths.DataFolder = dir.str() + "/";
    GlobalVersion.VersionText = "2.1.4.654";
    GlobalVersion.GatesVersion = 12;
    THTTPLogger logger("Op v.3");
    logger.BeginLog();
    GlobalPaths = savedPaths;
    GlobalVersion = savedVersion;
    EXPECT_EQ(logger.LogFolder(), dir.str() + "/Log/HTTP/");
    const std::string info = ReadText(HttpFolder(dir) / "info.txt");
    EXPECT_EQ(info.rfind("Zelnoria v.2.1.4.654\r\nGates v.12\r\nGate: Op v.3\r\n", 0), 0u) << info;
    // No settings object: the default proxy choice.
    EXPECT_NE(info.find("\r\nProxyMethod: IE\r\n"), std::string::npos) << info;
}
