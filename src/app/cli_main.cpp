#include "app/cli_command.h"
#include "core/build_version.h"

#include <cstdio>
#include <cstring>
#include <iostream>

namespace {

std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

void printHelp() {
    std::cout << "zelnoria-cli: the command-line front of Zelnoria\n\n"
                 "usage: zelnoria-cli [--profile DIR] COMMAND [ARGS]\n\n"
                 "  -p, --profile DIR  data folder to use instead of the default\n"
                 "  --help             this text\n"
                 "  --version          the program version\n";
    if (!registry().empty()) {
        std::cout << "\ncommands:\n";
        for (const auto& c : registry()) std::cout << "  " << c.usage << "\n      " << c.summary << "\n";
    }
}

} // namespace

void registerCliCommand(const CliCommand& command) { registry().push_back(command); }
const std::vector<CliCommand>& cliCommands() { return registry(); }

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        }
        if (a == "--version") {
            std::cout << "zelnoria-cli " << ZELNORIA_VERSION_MAJOR << "." << ZELNORIA_VERSION_MINOR << "."
                      << ZELNORIA_VERSION_RELEASE << "." << ZELNORIA_VERSION_BUILD << "\n";
            return 0;
        }
        if (a == "--profile" || a == "-p") {
            if (i + 1 >= args.size()) {
                std::cerr << "zelnoria-cli: " << a << " needs a folder\n";
                return 2;
            }
            ++i; // the profile is opened by the start-up code
            continue;
        }
        break;
    }
    if (i >= args.size()) {
        printHelp();
        return 2;
    }
    for (const auto& c : registry()) {
        if (c.name == args[i]) return c.run(std::vector<std::string>(args.begin() + i + 1, args.end()));
    }
    std::cerr << "zelnoria-cli: unknown command '" << args[i] << "' (see --help)\n";
    return 2;
}
