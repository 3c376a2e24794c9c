#include "app/cli_command.h"
#include "core/encoding.h"
#include "maintenance/gate_import.h"

#include <iostream>

namespace {

// A gate-set file (".gz" read through gzip), without the version test, as the "il" switch imports it.
int runImportGates(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::cerr << "zelnoria-cli: usage: import-gates FILE\n";
        return 2;
    }
    cliProfile();
    return ImportSwitchFile(fromUtf8(args[0]), true) ? 0 : 1;
}

const CliRegistrar registrar({"import-gates", "import-gates FILE",
                              "import a gate set (XML, or gzip-compressed .gz) into the gates database (no "
                              "version test) and record its version",
                              runImportGates});

} // namespace
