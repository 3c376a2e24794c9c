#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program's switches: "-" or "/" followed by letters (any case) and, right after them, the value.
// "p" names the data folder, "ig" a single-gate XML file, "il" a gate-set XML file.
struct TCommandLineSwitch {
    std::string Letters; // as the program knows them: "p", "ig", "il"
    std::string Value;
};

// A value with a surrounding pair of double quotes removed; two double quotes inside stand for one.
// A value that is not enclosed in quotes is returned unchanged.
std::string DequoteSwitchValue(std::string_view value);

// True when the argument is the switch with these letters; value gets what follows them, dequoted.
bool MatchSwitch(std::string_view arg, std::string_view letters, std::string& value);

// The known switches among the arguments (Windows-1251, without the program name), in order.
// Arguments that are no switch or whose letters are unknown are left out.
std::vector<TCommandLineSwitch> ParseCommandLine(const std::vector<std::string>& args);

// The values of one switch, in order.
std::vector<std::string> SwitchValues(const std::vector<std::string>& args, std::string_view letters);
