#pragma once

#include <map>
#include <string>
#include <vector>

class QProcessEnvironment;

// This process's environment without its proxy variables: what a program started by a test runs in.
QProcessEnvironment TestProgramEnvironment();

// Runs a built program (ZEL_GUI_PATH, ZEL_CLI_PATH) to its end, bounded in time. The environment is
// TestProgramEnvironment with the given variables added or replaced; windows come up on the offscreen
// platform and message boxes close themselves (ZELNORIA_AUTOCLOSE_BOXES), writing their texts to stderr.
struct ProgramRun {
    bool finished = false; // false: killed after the timeout
    int exitCode = -1;
    std::string out; // UTF-8, as the program wrote it
    std::string err;
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env = {}, int timeoutMs = 30000,
                      const std::string& workingFolder = {});
