#include "script/library_text.h"

#include <algorithm>

namespace ScriptLib {

namespace {
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}
char lowerLatin(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
} // namespace

std::string Trim(std::string_view s) {
    return TrimRight(TrimLeft(s));
}

std::string TrimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return std::string(s.substr(0, n));
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
    if (index < 1) index = 1;
    int64_t len = static_cast<int64_t>(s.size());
    if (count <= 0 || index > len) return {};
    count = std::min(count, len - index + 1);
    return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

void Delete(std::string& s, int64_t index, int64_t count) {
    int64_t len = static_cast<int64_t>(s.size());
    if (index < 1 || index > len || count <= 0) return;
    count = std::min(count, len - index + 1);
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(std::string_view source, std::string& s, int64_t index) {
    if (source.empty()) return;
    int64_t len = static_cast<int64_t>(s.size());
    index = std::clamp<int64_t>(index, 1, len + 1);
    s.insert(static_cast<size_t>(index - 1), source);
}

int Pos(std::string_view sub, std::string_view s) {
    return PosEx(sub, s, 1);
}

int PosEx(std::string_view sub, std::string_view s, int64_t offset) {
    if (sub.empty() || s.empty() || offset < 1) return 0;
    if (offset > static_cast<int64_t>(s.size()) ||
        static_cast<int64_t>(s.size()) - offset + 1 < static_cast<int64_t>(sub.size()))
        return 0;
    size_t found = s.find(sub, static_cast<size_t>(offset - 1));
    return found == std::string_view::npos ? 0 : static_cast<int>(found + 1);
}

bool SameStr(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerLatin(a[i]) != lowerLatin(b[i])) return false;
    return true;
}

std::string ReplaceStr(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    size_t i = 0;
    for (size_t found; (found = s.find(from, i)) != std::string_view::npos; i = found + from.size()) {
        out.append(s.substr(i, found - i));
        out.append(to);
    }
    out.append(s.substr(i));
    return out;
}

void SetTextLength(std::string& s, int64_t length) {
    s.resize(static_cast<size_t>(std::max<int64_t>(length, 0)), ' ');
}

} // namespace ScriptLib
