#include "text/translit.h"

#include "core/encoding.h"
#include "core/paths.h"
#include "core/text_utils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;

namespace {

struct TranslitState {
    std::vector<std::unique_ptr<TTranslitTableDesc>> tables;
    int current = -1;
    std::array<std::string, 128> mapping;

    void resetMapping() {
        for (int b = 0; b < 128; ++b)
            mapping[b] = std::string(1, static_cast<char>(b + 128));
    }
};

TranslitState& state() {
    static TranslitState s = [] {
        TranslitState init;
        init.resetMapping();
        return init;
    }();
    return s;
}

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// "%" and two hexadecimal digits stand for a byte; a "%" among the last two characters ends the text.
std::string percentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) break;
        int hi = HexDigitValue(s[i + 1]), lo = HexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0) {
            out += '%';
            continue;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

struct IniEntry {
    std::string section, key, value;
};

// The INI layout of a table file. A key line before the first section belongs to no section.
std::vector<IniEntry> readIni(const std::string& fileName, bool& readable) {
    std::vector<IniEntry> entries;
    std::ifstream in(NativePath(fileName), std::ios::binary);
    readable = static_cast<bool>(in);
    if (!readable) return entries;
    std::string section;
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view l = trimmed(line);
        if (l.empty() || l.front() == ';') continue;
        if (l.size() >= 2 && l.front() == '[' && l.back() == ']') {
            section = std::string(trimmed(l.substr(1, l.size() - 2)));
            inSection = true;
            continue;
        }
        if (!inSection) continue;
        size_t eq = l.find('=');
        IniEntry e{section, std::string(trimmed(l.substr(0, eq))),
                   eq == std::string_view::npos ? std::string() : std::string(trimmed(l.substr(eq + 1)))};
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string tableName(const std::string& fileName) {
    bool readable;
    for (const auto& e : readIni(fileName, readable))
        if (AnsiSameText(e.section, "General") && AnsiSameText(e.key, "Name")) return e.value;
    return {};
}

std::string withDelimiter(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != static_cast<char>(fs::path::preferred_separator))
        folder += static_cast<char>(fs::path::preferred_separator);
    return folder;
}

void scanFolder(const std::string& folder, std::vector<std::unique_ptr<TTranslitTableDesc>>& tables) {
    std::error_code ec;
    fs::directory_iterator it(NativePath(folder), ec);
    if (ec) return;
    std::vector<std::string> names;
    for (const auto& entry : it) {
        std::error_code dirError;
        if (entry.is_directory(dirError)) continue;
        std::string name = PathText(entry.path().filename());
        if (name.size() > 4 && AnsiSameText(std::string_view(name).substr(name.size() - 4), ".ttb"))
            names.push_back(std::move(name));
    }
    // Directory order differs between file systems; name order is what the home platform's one gives.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    for (const auto& name : names) {
        auto desc = std::make_unique<TTranslitTableDesc>();
        desc->FileName = folder + name;
        desc->Name = tableName(desc->FileName);
        tables.push_back(std::move(desc));
    }
}

std::string withoutFolder(const std::string& fileName) {
    size_t slash = fileName.find_last_of("/\\");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

} // namespace

ETableError::ETableError(const std::string& fileName, const std::string& reason)
    : std::runtime_error(fromUtf8("Ошибка загрузки файла таблицы (") + reason + fromUtf8("). Файл таблицы: ") +
                         withoutFolder(fileName)) {}

void TTranslit::LoadTables(const std::string& translitFolder, const std::string& dataFolder) {
    TranslitState& s = state();
    s.current = -1;
    s.resetMapping();
    s.tables.clear();
    std::string first = withDelimiter(translitFolder);
    std::string second = withDelimiter(withDelimiter(dataFolder) + "Translit");
    scanFolder(first, s.tables);
    std::error_code ec;
    if (second != first && fs::is_directory(NativePath(second), ec)) scanFolder(second, s.tables);
}

void TTranslit::LoadTables() {
    LoadTables(GlobalPaths.TranslitFolder, GlobalPaths.DataFolder);
}

void TTranslit::GetTableNames(std::vector<std::string>& names) {
    names.clear();
    for (const auto& t : state().tables)
        names.push_back(t->Name);
}

bool TTranslit::SelectTable(int index) {
    TranslitState& s = state();
    if (index == s.current) return true;
    if (index < 0 || index >= static_cast<int>(s.tables.size())) return false;
    // Set before loading, so a table that fails is not read again.
    s.current = index;
    s.resetMapping();
    const std::string& fileName = s.tables[static_cast<size_t>(index)]->FileName;
    bool readable;
    std::vector<IniEntry> entries = readIni(fileName, readable);
    std::vector<const IniEntry*> keys;
    for (const auto& e : entries)
        if (e.section == "Table") keys.push_back(&e);
    if (keys.empty()) throw ETableError(fileName, "");
    for (const IniEntry* e : keys) {
        std::string key = percentDecode(e->key);
        if (key.empty() || static_cast<unsigned char>(key[0]) < 128) continue;
        // A key read back by its exact text gives the value of its first line.
        const IniEntry* first =
            *std::find_if(keys.begin(), keys.end(), [&](const IniEntry* k) { return k->key == e->key; });
        s.mapping[static_cast<unsigned char>(key[0]) - 128] = percentDecode(first->value);
    }
    return true;
}

std::string TTranslit::Convert(std::string_view text) {
    const TranslitState& s = state();
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        if (b < 128)
            out += c;
        else
            out += s.mapping[b - 128];
    }
    return out;
}

void TTranslit::FreeTables() {
    TranslitState& s = state();
    s.tables.clear();
    s.current = -1;
    s.resetMapping();
}

int TTranslit::Count() {
    return static_cast<int>(state().tables.size());
}
const TTranslitTableDesc& TTranslit::Table(int index) {
    return *state().tables.at(static_cast<size_t>(index));
}
int TTranslit::CurrentIndex() {
    return state().current;
}
