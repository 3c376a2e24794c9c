#include "app/cli_command.h"
#include "core/encoding.h"
#include "core/paths.h"
#include "core/text_utils.h"
#include "core/version.h"
#include "maintenance/startup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace {

std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}

// The --profile folder, already made absolute against the folder the user started us in.
std::optional<std::string>& profileFolder() {
    static std::optional<std::string> folder;
    return folder;
}

std::unique_ptr<TProfile>& openedProfile() {
    static std::unique_ptr<TProfile> profile;
    return profile;
}

void printHelp() {
    std::cout << "zelnoria-cli: the command-line front of Zelnoria\n\n"
                 "usage: zelnoria-cli [--profile DIR] COMMAND [ARGS]\n\n"
                 "  -p, --profile DIR  data folder to use instead of the default\n"
                 "  --help             this text\n"
                 "  --version          the program version\n";
    if (!registry().empty()) {
        std::cout << "\ncommands:\n";
        for (const auto& c : registry())
            std::cout << "  " << c.usage << "\n      " << c.summary << "\n";
    }
}

} // namespace

void registerCliCommand(const CliCommand& command) {
    registry().push_back(command);
}
const std::vector<CliCommand>& cliCommands() {
    return registry();
}

TProfile& cliProfile() {
    auto& profile = openedProfile();
    if (profile) return *profile;
    // The program works from its own folder; a tool keeps the user's, where relative file names point.
    const std::filesystem::path userFolder = std::filesystem::current_path();
    struct RestoreFolder {
        std::filesystem::path folder;
        ~RestoreFolder() {
            std::error_code ec;
            std::filesystem::current_path(folder, ec);
        }
    } restore{userFolder};
    InitPaths();
    profile = std::make_unique<TProfile>();
    profile->OpenWithoutWindow(profileFolder().value_or(""));
    return *profile;
}

int main(int argc, char** argv) {
    ReadVersion();
    // As the program does at start: gates draw session ids and boundaries from it, which must differ per run.
    SeedRandomGenerator();
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            printHelp();
            return 0;
        }
        if (a == "--version") {
            std::cout << "zelnoria-cli " << GlobalVersion.VersionText << "\n";
            return 0;
        }
        if (a == "--profile" || a == "-p") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                std::cerr << "zelnoria-cli: " << a << " needs a folder\n";
                return 2;
            }
            ++i;
            std::error_code ec;
            std::filesystem::path dir =
                std::filesystem::absolute(std::filesystem::path(std::u8string(args[i].begin(), args[i].end())), ec);
            profileFolder() = PathText(ec ? std::filesystem::path(args[i]) : dir);
            continue;
        }
        break;
    }
    if (i >= args.size()) {
        printHelp();
        return 2;
    }
    for (const auto& c : registry()) {
        if (c.name != args[i]) continue;
        int rc = 1;
        try {
            rc = c.run(std::vector<std::string>(args.begin() + i + 1, args.end()));
        } catch (const std::exception& e) {
            std::cerr << "zelnoria-cli: " << toUtf8(DisplayLineBreaks(e.what())) << "\n";
            rc = 1;
        }
        // Shut-down: databases closed, settings written.
        try {
            openedProfile().reset();
        } catch (const std::exception& e) {
            std::cerr << "zelnoria-cli: " << toUtf8(DisplayLineBreaks(e.what())) << "\n";
        }
        return rc;
    }
    std::cerr << "zelnoria-cli: unknown command '" << args[i] << "' (see --help)\n";
    return 2;
}
