#include "core/charset.h"

#include "core/encoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

// The program's own text; the system's ANSI code page on the home platform.
constexpr const char* kProgramCharset = "WINDOWS-1251";
// Both directions go through UTF-32 so that an unconvertible character is skipped as a whole: in the first step
// a bad input byte, in the second a code point the target lacks.
constexpr const char* kPivot = "UTF-32LE";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts everything; on a byte sequence that cannot be converted appends replacement and skips skip bytes.
    std::string run(std::string_view in, size_t skip, std::string_view replacement) {
        std::string out;
        out.reserve(in.size() * 2 + 16);
        char buffer[4096];
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            const size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a truncated sequence at the end): replace and step over it.
            out.append(replacement);
            const size_t step = skip < left ? skip : left;
            src += step;
            left -= step;
        }
        char* dst = buffer;
        size_t room = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &dst, &room); // flush shift state
        out.append(buffer, static_cast<size_t>(dst - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

// The iconv name of a charset: the name itself when iconv knows it, else ISO-8859-1.
std::string charsetOrLatin1(std::string_view charset) {
    std::string name(charset);
    if (name.empty()) return "ISO-8859-1";
    iconv_t cd = iconv_open(kPivot, name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return "ISO-8859-1";
    iconv_close(cd);
    return name;
}

bool isProgramCharset(std::string_view charset) {
    return AnsiSameText(charset, "windows-1251") || AnsiSameText(charset, "cp1251");
}

std::string convert(std::string_view text, const std::string& from, const std::string& to) {
    if (text.empty()) return {};
    Converter decode(kPivot, from.c_str());
    Converter encode(to.c_str(), kPivot);
    if (!decode.ok() || !encode.ok()) return std::string(text);
    // The replacement is "?" in the target's own encoding (two bytes in UTF-16, for instance).
    constexpr std::string_view questionMark("?\0\0\0", 4);
    std::string pivot = decode.run(text, 1, questionMark);
    // A byte-order mark that opens a page is a marker, not text: drop it rather than show a "?".
    if (pivot.compare(0, 4, std::string_view("\xFF\xFE\0\0", 4)) == 0) pivot.erase(0, 4);
    Converter question(to.c_str(), kPivot);
    const std::string replacement = question.run(questionMark, 4, "?");
    return encode.run(pivot, 4, replacement);
}

} // namespace

std::string ConvertFromEncoding(std::string_view text, std::string_view charset) {
    if (isProgramCharset(charset)) return std::string(text);
    return convert(text, charsetOrLatin1(charset), kProgramCharset);
}

std::string ConvertToEncoding(std::string_view text, std::string_view charset) {
    if (isProgramCharset(charset)) return std::string(text);
    return convert(text, kProgramCharset, charsetOrLatin1(charset));
}
