#pragma once

#include <string>
#include <string_view>

// Text functions of the script library beside those of core/text_utils.h, over 8-bit text with 1-based positions (0:
// not found), with the platform's rules for positions and counts out of range.
namespace ScriptLib {

// Removes count characters from index; nothing when index is outside the text or count is not positive.
void Delete(std::string& s, int64_t index, int64_t count);
// Inserts source before index; an index below 1 inserts at the start, one past the end appends.
void Insert(std::string_view source, std::string& s, int64_t index);
// Same length, Latin letters a-z compared without regard to case, every other byte exactly.
bool SameStr(std::string_view a, std::string_view b);
// Every occurrence of from replaced by to, left to right without rescanning; an empty from changes nothing.
std::string ReplaceStr(std::string_view s, std::string_view from, std::string_view to);
// Cuts the text or extends it with spaces.
void SetTextLength(std::string& s, int64_t length);

} // namespace ScriptLib
