#include "core/ini_store.h"

#include "core/encoding.h"
#include "core/paths.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

#ifdef _WIN32
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// The ini reader trims a value and drops one pair of surrounding quotes, so a value that would lose
// something that way is written inside quotes.
std::string quoteIfNeeded(std::string_view v) {
    bool edgeBlank = !v.empty() && (v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t');
    bool quoted = v.size() >= 2 && v.front() == '"' && v.back() == '"';
    if (edgeBlank || quoted) return "\"" + std::string(v) + "\"";
    return std::string(v);
}

// A value lives on one line: a line break inside it would end the value and could start a forged line.
std::string oneLine(std::string_view v) {
    std::string s(v);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

void splitPath(std::string_view path, std::string& section, std::string& name) {
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    size_t slash = path.rfind('\\');
    if (slash == std::string_view::npos) {
        section = "General";
        name = std::string(path);
    } else {
        section = std::string(path.substr(0, slash));
        name = std::string(path.substr(slash + 1));
    }
}

} // namespace

bool ParseIniInteger(std::string_view text, int64_t& out) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseIniBool(std::string_view text, bool& out) {
    text = trim(text);
    for (const char* t : {"TRUE", "YES", "Y"})
        if (AnsiSameText(text, t)) return out = true, true;
    for (const char* f : {"FALSE", "NO", "N"})
        if (AnsiSameText(text, f)) return out = false, true;
    int64_t n = 0;
    if (!ParseIniInteger(text, n)) return false;
    out = n != 0;
    return true;
}

// ---- TIniFile

TIniFile::TIniFile(std::string fileName) {
    SetFileName(std::move(fileName));
}

void TIniFile::SetFileName(std::string fileName) {
    fileName_ = std::move(fileName);
    Reload();
}

void TIniFile::Reload() {
    sections_.clear();
    modified_ = false;
    if (fileName_.empty()) return;
    std::ifstream in(NativePath(fileName_), std::ios::binary);
    if (!in) return;
    std::ostringstream buf;
    buf << in.rdbuf();
    parse(buf.str());
}

void TIniFile::parse(const std::string& content) {
    std::string_view text(content);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const bool utf8 = validUtf8(text);
    sections_.push_back(Section{});
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string_view raw = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line;
        line.raw = utf8 ? fromUtf8(raw) : std::string(raw);
        std::string_view t = trim(line.raw);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            sections_.push_back(Section{std::string(trim(t.substr(1, t.size() - 2))), {}});
            continue;
        }
        size_t eq = t.find('=');
        if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos && eq > 0 &&
            sections_.size() > 1) {
            line.isValue = true;
            line.name = std::string(trim(t.substr(0, eq)));
            std::string_view v = trim(t.substr(eq + 1));
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            line.value = std::string(v);
        }
        sections_.back().lines.push_back(std::move(line));
    }
}

std::string TIniFile::serialize() const {
    std::string out;
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        if (i > 0) out += toUtf8("[" + s.name + "]") + kLineEnd;
        for (const Line& l : s.lines)
            out += toUtf8(l.isValue ? l.name + "=" + quoteIfNeeded(l.value) : l.raw) + kLineEnd;
    }
    return out;
}

void TIniFile::UpdateFile() {
    if (fileName_.empty()) return;
    const std::filesystem::path target = NativePath(fileName_);
    std::error_code ec;
    if (!modified_ && std::filesystem::exists(target, ec)) return;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temp = target;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << serialize();
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("cannot write settings file '" + fileName_ + "'");
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::error_code ignore;
        std::filesystem::remove(temp, ignore);
        throw std::runtime_error("cannot replace settings file '" + fileName_ + "': " + ec.message());
    }
    modified_ = false;
}

TIniFile::Section* TIniFile::findSection(std::string_view name) {
    for (size_t i = 1; i < sections_.size(); ++i)
        if (AnsiSameText(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

const TIniFile::Section* TIniFile::findSection(std::string_view name) const {
    return const_cast<TIniFile*>(this)->findSection(name);
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view name) const {
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isValue && AnsiSameText(l.name, name)) return l.value;
    return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view name, std::string_view def) const {
    auto v = Read(section, name);
    return v ? *v : std::string(def);
}

void TIniFile::WriteString(std::string_view section, std::string_view name, std::string_view value) {
    if (sections_.empty()) sections_.push_back(Section{});
    Section* s = findSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    std::string v = oneLine(value);
    for (Line& l : s->lines) {
        if (l.isValue && AnsiSameText(l.name, name)) {
            if (l.value != v) {
                l.value = std::move(v);
                modified_ = true;
            }
            return;
        }
    }
    // New values go after the section's last value, before trailing blank lines and comments.
    size_t at = s->lines.size();
    while (at > 0 && !s->lines[at - 1].isValue)
        --at;
    Line line;
    line.isValue = true;
    line.name = std::string(name);
    line.value = std::move(v);
    s->lines.insert(s->lines.begin() + at, std::move(line));
    modified_ = true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view name) {
    if (Section* s = findSection(section)) {
        for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
            if (it->isValue && AnsiSameText(it->name, name)) {
                s->lines.erase(it);
                modified_ = true;
                return;
            }
        }
    }
}

std::vector<std::string> TIniFile::SectionNames() const {
    std::vector<std::string> names;
    for (size_t i = 1; i < sections_.size(); ++i)
        names.push_back(sections_[i].name);
    return names;
}

std::vector<std::string> TIniFile::ValueNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (l.isValue) names.push_back(l.name);
    return names;
}

// ---- TIniKeyStore

TIniKeyStore::TIniKeyStore(std::string fileName) {
    SetFileName(std::move(fileName));
}

std::string TIniKeyStore::FileName() const {
    std::lock_guard lock(mutex_);
    return file_.FileName();
}

void TIniKeyStore::SetFileName(std::string fileName) {
    std::lock_guard lock(mutex_);
    file_.SetFileName(std::move(fileName));
}

void TIniKeyStore::AddSubStore(std::string_view root, TIniKeyStore* store) {
    std::string r(root);
    while (!r.empty() && r.back() == '\\')
        r.pop_back();
    while (!r.empty() && r.front() == '\\')
        r.erase(r.begin());
    subStores_.push_back(SubStore{std::move(r), store});
}

TIniKeyStore& TIniKeyStore::StoreFor(std::string_view path, std::string* innerPath) {
    while (!path.empty() && path.front() == '\\')
        path.remove_prefix(1);
    for (const SubStore& sub : subStores_) {
        const size_t n = sub.root.size();
        if (path.size() > n && path[n] == '\\' && AnsiSameText(path.substr(0, n), sub.root))
            return sub.store->StoreFor(path.substr(n + 1), innerPath);
    }
    if (innerPath) *innerPath = std::string(path);
    return *this;
}

std::optional<std::string> TIniKeyStore::ReadValue(std::string_view path) {
    std::string inner;
    TIniKeyStore& store = StoreFor(path, &inner);
    std::string section, name;
    splitPath(inner, section, name);
    std::lock_guard lock(store.mutex_);
    return store.file_.Read(section, name);
}

void TIniKeyStore::WriteValue(std::string_view path, std::string_view text) {
    std::string inner;
    TIniKeyStore& store = StoreFor(path, &inner);
    std::string section, name;
    splitPath(inner, section, name);
    std::lock_guard lock(store.mutex_);
    store.file_.WriteString(section, name, text);
}

void TIniKeyStore::DeleteValue(std::string_view path) {
    std::string inner;
    TIniKeyStore& store = StoreFor(path, &inner);
    std::string section, name;
    splitPath(inner, section, name);
    std::lock_guard lock(store.mutex_);
    store.file_.DeleteKey(section, name);
}

std::string TIniKeyStore::ReadString(std::string_view path, std::string_view def) {
    auto v = ReadValue(path);
    return v ? *v : std::string(def);
}

int32_t TIniKeyStore::ReadInteger(std::string_view path, int32_t def) {
    auto v = ReadValue(path);
    int64_t n = 0;
    if (!v || !ParseIniInteger(*v, n) || n < INT32_MIN || n > INT32_MAX) return def;
    return static_cast<int32_t>(n);
}

bool TIniKeyStore::ReadBool(std::string_view path, bool def) {
    auto v = ReadValue(path);
    bool b = def;
    if (!v || !ParseIniBool(*v, b)) return def;
    return b;
}

void TIniKeyStore::WriteInteger(std::string_view path, int32_t value) {
    WriteValue(path, std::to_string(value));
}

void TIniKeyStore::WriteBool(std::string_view path, bool value) {
    WriteValue(path, value ? "TRUE" : "FALSE");
}

void TIniKeyStore::Flush() {
    std::lock_guard lock(mutex_);
    file_.UpdateFile();
}

void TIniKeyStore::Reload() {
    std::lock_guard lock(mutex_);
    file_.Reload();
}
