#pragma once

#include <string>
#include <vector>

// One command of zelnoria-cli. Each command lives in its own cli_<name>.cpp and registers itself with a
// static CliRegistrar, so adding a command touches no other file.
struct CliCommand {
    std::string name;
    std::string usage;   // "eval [--html FILE] VALUE"
    std::string summary; // one line for --help
    // args: what follows the command name, as the terminal gave them (UTF-8). Returns the process exit code.
    // An exception that leaves run is printed as "zelnoria-cli: <message>" and gives exit code 1.
    int (*run)(const std::vector<std::string>& args);
};

void registerCliCommand(const CliCommand& command);
const std::vector<CliCommand>& cliCommands();

class TProfile;

// The profile named by --profile (or the default one), opened on the first call the way the program opens
// it: folders, key stores, GlobalOptions, databases. Commands that need no profile never call it.
// Raises what the opening raises.
TProfile& cliProfile();

struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command) { registerCliCommand(command); }
};
