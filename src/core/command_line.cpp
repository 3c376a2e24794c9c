#include "core/command_line.h"

#include "core/encoding.h"

namespace {

constexpr std::string_view kKnownSwitches[] = {"p", "ig", "il"};

} // namespace

std::string DequoteSwitchValue(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    std::string_view inner = value.substr(1, value.size() - 2);
    std::string out;
    out.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
}

bool MatchSwitch(std::string_view arg, std::string_view letters, std::string& value) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return false;
    std::string_view rest = arg.substr(1);
    if (rest.size() < letters.size() || !AnsiSameText(rest.substr(0, letters.size()), letters)) return false;
    value = DequoteSwitchValue(rest.substr(letters.size()));
    return true;
}

std::vector<TCommandLineSwitch> ParseCommandLine(const std::vector<std::string>& args) {
    std::vector<TCommandLineSwitch> switches;
    for (const std::string& arg : args) {
        for (std::string_view letters : kKnownSwitches) {
            std::string value;
            if (MatchSwitch(arg, letters, value)) {
                switches.push_back({std::string(letters), std::move(value)});
                break;
            }
        }
    }
    return switches;
}

std::vector<std::string> SwitchValues(const std::vector<std::string>& args, std::string_view letters) {
    std::vector<std::string> values;
    for (auto& s : ParseCommandLine(args))
        if (s.Letters == letters) values.push_back(std::move(s.Value));
    return values;
}
