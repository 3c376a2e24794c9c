#include "core/form_encoding.h"

#include "core/charset.h"
#include "core/text_utils.h"

std::string EncodeFormElemEx(std::string_view text, std::string_view chars) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    bool escape[256] = {};
    for (unsigned char c : chars)
        escape[c] = true;
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (unsigned char c : text) {
        if (escape[c]) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string EncodeFormElem(std::string_view text) {
    return EncodeFormElemEx(text, URLFullSpecialChar);
}

std::string ConvertAndEncodeFormElem(std::string_view text, std::string_view charset) {
    return EncodeFormElem(ConvertToEncoding(text, charset));
}

std::string ConvertAndEncodeFormElemEx(std::string_view text, std::string_view charset, std::string_view chars) {
    return EncodeFormElemEx(ConvertToEncoding(text, charset), chars);
}

std::string DecodeFormElem(std::string_view text) {
    std::string plus(text);
    for (auto& c : plus)
        if (c == '+') c = ' ';
    std::string out;
    out.reserve(plus.size());
    const size_t n = plus.size();
    for (size_t i = 0; i < n; ++i) {
        if (plus[i] != '%') {
            out += plus[i];
            continue;
        }
        // A "%" too near the end to carry two digits ends the text.
        if (i + 2 >= n) break;
        const int hi = HexDigitValue(plus[i + 1]);
        const int lo = HexDigitValue(plus[i + 2]);
        if (hi < 0 || lo < 0) {
            out += '%';
            continue;
        }
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}
