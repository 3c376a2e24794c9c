#include "core/regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

} // namespace

std::string RegExp(std::string_view text, std::string_view pattern, int index) {
    if (pattern.empty()) throw ERegExpError("Required value is null");
    if (index < 0) throw ERegExpError("Capture index out of bounds (" + std::to_string(index) + ")");

    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                                             pattern.size(), PCRE2_MULTILINE | PCRE2_DOTALL, &errorCode,
                                                             &errorOffset, nullptr));
    if (!code) return {};
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match) return {};
    // An empty view may carry no buffer at all; PCRE2 wants a pointer.
    const char* subject = text.data() ? text.data() : "";
    const int groups =
        pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject), text.size(), 0, 0, match.get(), nullptr);
    // A negative count is no match or a failed match (a limit hit); both give the empty result.
    if (groups <= 0 || index >= groups) return {};
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
    const PCRE2_SIZE start = ovector[2 * index];
    const PCRE2_SIZE end = ovector[2 * index + 1];
    if (start == PCRE2_UNSET || end < start) return {};
    return std::string(text.substr(start, end - start));
}
