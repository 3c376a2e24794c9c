#include "app/cli_command.h"
#include "core/encoding.h"
#include "core/phone_utils.h"
#include "gates/gate_factory.h"

#include <iostream>

namespace {

int usage() {
    std::cerr << "zelnoria-cli: usage: gates NUMBER [--kind sms|mms|any]\n";
    return 2;
}

// The gates that serve a number, best first, one name per line; exit code 1 when there are none.
int runGates(const std::vector<std::string>& args) {
    std::string number;
    int kind = gkAny;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--kind") {
            if (++i >= args.size()) return usage();
            const std::string& k = args[i];
            if (k == "sms")
                kind = gkSMS;
            else if (k == "mms")
                kind = gkMMS;
            else if (k == "any")
                kind = gkAny;
            else
                return usage();
        } else if (number.empty()) {
            number = DigitsOnly(args[i]);
            if (number.empty()) return usage();
        } else {
            return usage();
        }
    }
    if (number.empty()) return usage();
    cliProfile();
    std::vector<std::string> names;
    const bool found = TGateFactory::FindGates(number, kind, names);
    for (const auto& name : names)
        std::cout << toUtf8(name) << "\n";
    return found ? 0 : 1;
}

const CliRegistrar registrar({"gates", "gates NUMBER [--kind sms|mms|any]",
                              "list the gates that serve the number, best first (any type by default)", runGates});

} // namespace
