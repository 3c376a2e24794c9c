#include "core/text_utils.h"

#include "core/random.h"

#include <algorithm>
#include <cstdint>

namespace {

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string Copy(std::string_view text, int index, int count) {
    if (index < 1) index = 1;
    const auto size = static_cast<int64_t>(text.size());
    if (count <= 0 || index > size) return {};
    const int64_t n = std::min<int64_t>(count, size - index + 1);
    return std::string(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(n)));
}

int Pos(std::string_view sub, std::string_view text) {
    return PosEx(sub, text, 1);
}

int PosEx(std::string_view sub, std::string_view text, int offset) {
    if (sub.empty() || text.empty() || offset < 1) return 0;
    if (static_cast<size_t>(offset - 1) + sub.size() > text.size()) return 0;
    const size_t p = text.find(sub, static_cast<size_t>(offset - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int LastPos(std::string_view sub, std::string_view text) {
    return LastPosEx(sub, text, 1);
}

int LastPosEx(std::string_view sub, std::string_view text, int offset) {
    if (sub.empty() || offset < 1 || sub.size() > text.size()) return 0;
    // The occurrence must end at or before 1-based position length - offset + 1.
    const int64_t lastEnd = static_cast<int64_t>(text.size()) - offset + 1;
    const int64_t lastStart = lastEnd - static_cast<int64_t>(sub.size()); // 0-based
    if (lastStart < 0) return 0;
    const size_t p = text.rfind(sub, static_cast<size_t>(lastStart));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string TrimLeft(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && isBlank(text[b]))
        ++b;
    return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
    size_t e = text.size();
    while (e > 0 && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string StrBetween(std::string_view text, std::string_view left, std::string_view right) {
    int start = 1;
    if (!left.empty()) {
        const int p = Pos(left, text);
        if (p == 0) return {};
        start = p + static_cast<int>(left.size());
    }
    int end = static_cast<int>(text.size()) + 1;
    if (!right.empty()) {
        end = PosEx(right, text, start);
        if (end == 0) return {};
    }
    return Copy(text, start, end - start);
}

std::string StrBetweenRev(std::string_view text, std::string_view left, std::string_view right) {
    const int length = static_cast<int>(text.size());
    const int stop = right.empty() ? length : Pos(right, text) - 1;
    if (stop <= 0) return {};
    int begin = 1;
    if (!left.empty()) {
        begin = LastPosEx(left, text, length - stop + 1);
        if (begin == 0) return {};
    }
    const int from = begin + static_cast<int>(left.size());
    return Copy(text, from, stop - from + 1);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 128) return false;
    return true;
}

std::string DecodeHex(std::string_view text) {
    std::string out(text.size() / 2, '\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = HexDigitValue(text[2 * i]);
        const int lo = HexDigitValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) break;
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::string ExpandLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string StripTags(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inTag = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 32) continue;
        if (c == ' ') {
            // Spaces count inside tags too, so a tag with attributes leaves one space behind.
            if (i > 0 && text[i - 1] != ' ') out += c;
        } else if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            out += c;
        }
    }
    return out;
}

std::string RandomString(std::string_view chars, int length) {
    if (chars.empty() || length <= 0) return {};
    std::string out(static_cast<size_t>(length), '\0');
    for (auto& c : out)
        c = chars[static_cast<size_t>(RandomInt(static_cast<int32_t>(chars.size())))];
    return out;
}
