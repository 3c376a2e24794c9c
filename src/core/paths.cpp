#include "core/paths.h"

#include "core/encoding.h"
#include "core/ini_store.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

TPath GlobalPaths;

namespace {

constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

std::string withSeparator(std::string s) {
    if (!s.empty() && s.back() != '/' && s.back() != '\\') s += kSeparator;
    return s;
}

// The user's application-data folder: %APPDATA% where it is set, else the XDG config folder.
std::string appDataFolder() {
    if (const char* v = std::getenv("APPDATA"); v && *v) return fromUtf8(v);
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v) return fromUtf8(v);
    if (const char* v = std::getenv("HOME"); v && *v) return fromUtf8(std::string(v) + "/.config");
    return {};
}

bool lookupVariable(const std::string& name, std::string& value) {
    if (const char* v = std::getenv(toUtf8(name).c_str())) {
        value = fromUtf8(v);
        return true;
    }
    if (AnsiSameText(name, "APPDATA")) {
        value = appDataFolder();
        return !value.empty();
    }
    return false;
}

// %NAME% expanded as the Windows shell does: an unknown name or a lone percent sign stays as written.
std::string expandVariables(std::string_view text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find('%', i);
        if (open == std::string_view::npos) break;
        size_t close = text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        out.append(text.substr(i, open - i));
        std::string name(text.substr(open + 1, close - open - 1));
        std::string value;
        if (!name.empty() && lookupVariable(name, value)) {
            out += value;
            i = close + 1;
        } else {
            out += '%';
            i = open + 1;
        }
    }
    out.append(text.substr(i));
    return out;
}

} // namespace

std::filesystem::path NativePath(std::string_view cp1251) {
    std::string utf8 = toUtf8(cp1251);
#ifndef _WIN32
    // Folders in settings are written the Windows way; here "\" is the separator they mean.
    for (char& c : utf8)
        if (c == '\\') c = '/';
#endif
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathText(const std::filesystem::path& path) {
    std::u8string u8 = path.u8string();
    return fromUtf8(std::string(u8.begin(), u8.end()));
}

std::string NormalizeFolder(std::string_view path) {
    std::string expanded = expandVariables(path);
    if (expanded.empty()) throw EPathError("empty folder name");
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(NativePath(expanded), ec);
    if (ec) throw EPathError("cannot make '" + expanded + "' absolute: " + ec.message());
    p = p.lexically_normal();
    if (!std::filesystem::is_directory(p, ec)) {
        std::filesystem::create_directories(p, ec);
        if (ec || !std::filesystem::is_directory(p))
            throw EPathError("cannot create folder '" + PathText(p) + "'" + (ec ? ": " + ec.message() : ""));
    }
    return withSeparator(PathText(p));
}

std::string ProgramFileFolder() {
    std::error_code ec;
#ifdef _WIN32
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    std::filesystem::path exe(std::wstring(buf, n));
#else
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
    if (ec || exe.empty()) throw EPathError("cannot find the program file: " + ec.message());
    return withSeparator(PathText(exe.parent_path()));
}

void InitPaths() {
    InitPaths(ProgramFileFolder());
}

void InitPaths(std::string_view programFolder) {
    TPath paths;
    paths.ProgramFolder = withSeparator(std::string(programFolder));
    const std::string defaultData = "%APPDATA%\\Zelnoria";
    const std::string defaultTranslit = paths.ProgramFolder + "Translit";
    std::filesystem::path localIni = NativePath(paths.ProgramFolder + "Zelnoria.ini");
    std::error_code ec;
    if (std::filesystem::is_regular_file(localIni, ec)) {
        TIniFile ini(paths.ProgramFolder + "Zelnoria.ini");
        paths.DataFolder = ini.ReadString("Path", "Profile", defaultData);
        paths.TranslitFolder = ini.ReadString("Path", "TranslistData", defaultTranslit);
    } else {
        paths.DataFolder = defaultData;
        paths.TranslitFolder = defaultTranslit;
    }
    std::filesystem::current_path(NativePath(paths.ProgramFolder), ec);
    if (ec) throw EPathError("cannot enter the program folder '" + paths.ProgramFolder + "': " + ec.message());
    paths.DataFolder = NormalizeFolder(paths.DataFolder);
    paths.TranslitFolder = NormalizeFolder(paths.TranslitFolder);
    GlobalPaths = std::move(paths);
}

void SetDataFolder(std::string_view path) {
    GlobalPaths.DataFolder = NormalizeFolder(path);
}
