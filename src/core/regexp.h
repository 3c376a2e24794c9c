#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Raised for an empty pattern or a negative group number.
class ERegExpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Group index of the first match of pattern in text (0 = the whole match), compiled case-sensitive with
// multi-line and dot-all. Empty when the pattern does not compile, nothing matches, the group took no part or
// index is beyond the groups of the match.
std::string RegExp(std::string_view text, std::string_view pattern, int index);
