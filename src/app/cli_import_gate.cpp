#include "app/cli_command.h"
#include "core/encoding.h"
#include "maintenance/gate_import.h"

#include <iostream>

namespace {

// A single-gate file, without the version test, as the "ig" switch imports it. The import's errors go to
// standard error (its default sink).
int runImportGate(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "zelnoria-cli: usage: import-gate FILE\n";
        return 2;
    }
    cliProfile();
    return ImportSwitchFile(fromUtf8(args[0]), false) ? 0 : 1;
}

const CliRegistrar registrar({"import-gate", "import-gate FILE",
                              "import one gate from its XML file into the gates database (no version test)",
                              runImportGate});

} // namespace
