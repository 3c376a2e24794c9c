#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TGateSender;
class TPicture;
class TPropList;
class TSendProgress;
class TSendThread;

// Runs one send of a message record through one named gate: completes the record with the values every
// gate needs, makes the sender, shows the progress dialog and runs the stages one at a time on workers.
// Every decision about the next stage is taken here, on the user-interface thread, when a worker's
// completion arrives through the event loop; the user-interface thread never waits on the network.
// One send at a time, process-wide, on a thread that runs a Qt event loop (QCoreApplication exists).
class TSendDisp {
public:
    TSendDisp() = delete;

    using TProgressHandler = std::function<void(TGateSender* sender, uint8_t stageState, uint8_t stage)>;
    // The picture belongs to the worker and lives only during the call; may be none.
    using TCaptchaHandler = std::function<void(TPicture* picture)>;
    using TResultHandler = std::function<void(const std::string& gateName, const std::string& errorText, uint8_t state,
                                              TPropList* message)>;
    using TDialogFactory = std::function<std::unique_ptr<TSendProgress>()>;

    // Set by the dialog when it is made. An unset handler is skipped.
    static TProgressHandler OnProgress;
    static TCaptchaHandler OnCaptcha;
    // Set once by the main window (or the command-line front).
    static TResultHandler OnResult;
    // Makes the progress dialog of a send; must be set before Send.
    static TDialogFactory CreateDialog;

    // Sends the record through the gate and returns whether the dialog closed with the OK result. The
    // record is not owned: the caller keeps it alive until Send returns; OnResult receives this same record.
    static bool Send(TPropList& message, const std::string& gateName);
    // Stage 0 on a new worker: the start, "Повторить" and "Обновить".
    static void StartRun();
    // The typed confirmation code: to the sender, then stage 2.
    static void CodeEntered(const std::string& code);
    // The completion of a worker, on the user-interface thread.
    static void ThreadDone(TSendThread& worker);
    // OnResult with the gate name, the sender's error text, its State and the record.
    static void Report();

    // The sender and the dialog of the send that runs now; none outside Send.
    static TGateSender* CurrentGate();
    static TSendProgress* CurrentDialog();

private:
    static bool Run();
};

// The error text of a send whose gate has no sender (unknown gate or a class without a sender).
std::string NoSenderErrorText(const std::string& gateName);
