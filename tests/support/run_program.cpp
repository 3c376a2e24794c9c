#include "support/run_program.h"

#include <QProcess>
#include <QProcessEnvironment>

QProcessEnvironment TestProgramEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The programs talk to loopback servers only; a proxy that the machine's environment names (as CI
    // machines often do) would take their requests elsewhere. A test that wants one sets it again.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.remove(name);
    return environment;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, int timeoutMs, const std::string& workingFolder) {
    QProcess process;
    QProcessEnvironment environment = TestProgramEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZELNORIA_AUTOCLOSE_BOXES", "1");
    for (const auto& [name, value] : env)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(environment);
    if (!workingFolder.empty()) process.setWorkingDirectory(QString::fromStdString(workingFolder));
    QStringList qargs;
    for (const auto& a : args)
        qargs << QString::fromStdString(a);
    process.start(QString::fromStdString(program), qargs);
    ProgramRun run;
    if (!process.waitForStarted(timeoutMs)) return run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}
