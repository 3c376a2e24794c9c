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
