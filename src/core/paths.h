#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// The program's three folders. Each text is Windows-1251 and ends with a path separator.
struct TPath {
    std::string ProgramFolder;
    std::string DataFolder;     // "Profile" in the ini file beside the program
    std::string TranslitFolder; // "TranslistData" there
};

extern TPath GlobalPaths;

// A folder that cannot be set up: empty, or not creatable. The message names the folder and the cause.
class EPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// File-system paths from and to the program's Windows-1251 text.
std::filesystem::path NativePath(std::string_view cp1251);
std::string PathText(const std::filesystem::path& path);

// Expands %NAME% (unknown names stay as written; %APPDATA% falls back to the XDG config folder), makes the
// path absolute against the current folder, adds the trailing separator and creates the folder.
std::string NormalizeFolder(std::string_view path);

// Fixes the three folders from the program folder and the "Path" section of its "Zelnoria.ini", makes
// the program folder current and creates the data and transliteration folders. Raises EPathError.
void InitPaths();
// The same with the program folder given (tests, and builds that run from elsewhere).
void InitPaths(std::string_view programFolder);
// Replaces the data folder (the "p" switch). Raises EPathError.
void SetDataFolder(std::string_view path);
// Folder of the running program file, as text with a trailing separator.
std::string ProgramFileFolder();
