#pragma once

#include <string>
#include <vector>

// One command of zelnoria-cli. Each command lives in its own cli_<name>.cpp and registers itself with a
// static CliRegistrar, so adding a command touches no other file.
struct CliCommand {
    std::string name;
    std::string usage;   // "eval [--html FILE] VALUE"
    std::string summary; // one line for --help
    // args: what follows the command name. Returns the process exit code.
    int (*run)(const std::vector<std::string>& args);
};

void registerCliCommand(const CliCommand& command);
const std::vector<CliCommand>& cliCommands();

struct CliRegistrar {
    explicit CliRegistrar(const CliCommand& command) { registerCliCommand(command); }
};
