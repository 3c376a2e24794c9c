#include "send/send_disp.h"

#include "core/encoding.h"
#include "core/options.h"
#include "core/text_utils.h"
#include "gates/gate_factory.h"
#include "gates/gate_sender.h"
#include "send/message_compose.h"
#include "send/send_progress.h"
#include "send/send_thread.h"

#include <QEventLoop>
#include <QObject>
#include <stdexcept>

TSendDisp::TProgressHandler TSendDisp::OnProgress;
TSendDisp::TCaptchaHandler TSendDisp::OnCaptcha;
TSendDisp::TResultHandler TSendDisp::OnResult;
TSendDisp::TDialogFactory TSendDisp::CreateDialog;

namespace {

// The one send that runs.
struct TCurrentSend {
    TPropList* message = nullptr;
    std::string gateName;
    std::unique_ptr<TGateSender> gate;
    std::unique_ptr<TSendProgress> dialog;
    // Lives on the user-interface thread; the workers' completions are queued to it.
    std::unique_ptr<QObject> context;
    std::unique_ptr<TSendThread> worker; // the one that runs, none between stages
    // Set once the dialog has closed: a completion that still arrives only ends its worker.
    bool closing = false;
    QEventLoop* drain = nullptr;
};

TCurrentSend& current() {
    static TCurrentSend send;
    return send;
}

bool optionBool(std::string_view key, bool def) {
    return GlobalOptions ? GlobalOptions->ReadBool(key) : def;
}

void notify(uint8_t stageState, uint8_t stage) {
    if (TSendDisp::OnProgress) TSendDisp::OnProgress(current().gate.get(), stageState, stage);
}

void workerDone(TSendThread& worker) {
    TCurrentSend& send = current();
    // Taken out first: the handler may start the next worker.
    std::unique_ptr<TSendThread> done = std::move(send.worker);
    if (send.closing) {
        if (send.drain) send.drain->quit();
        return;
    }
    TSendDisp::ThreadDone(worker);
}

void startStage(uint8_t stage) {
    TCurrentSend& send = current();
    // Stages never overlap; the dialog offers what starts one only while none runs.
    if (!send.gate || send.worker || send.closing) return;
    send.worker = std::make_unique<TSendThread>(send.gate.get(), send.context.get(), workerDone, stage);
    notify(ssStageStarted, stage);
}

bool autoCloseOnSuccess() {
    return optionBool("Send\\AutoCloseDispSuccess", false);
}

bool deliveryCheckApplies(const TGateSender& gate, const TPropList& message) {
    return optionBool("Send\\CheckDelivery", true) && InfoBool(*gate.Info, GateInfo::SupportCheckDelivery) &&
           !InfoBool(*gate.Info, GateInfo::DontCheckDelivery) && !ValueBool(message.ValueNamed("Delivery"));
}

void closingStep(TGateSender& gate) {
    if (gate.Params->Exists("Done")) {
        startStage(stFinish);
        return;
    }
    notify(ssStageStarted, stFinish);
    notify(ssStageFinished, stFinish);
    if (autoCloseOnSuccess()) current().dialog->Close(true);
}

// Waits, without blocking the event loop, for a worker that still runs when the dialog has closed, so
// that the sender it uses is not freed under it.
void waitForWorker() {
    TCurrentSend& send = current();
    send.closing = true;
    if (!send.worker) return;
    QEventLoop loop;
    send.drain = &loop;
    while (send.worker)
        loop.exec();
    send.drain = nullptr;
}

// Completes the record with the values every gate needs.
void completeMessage(TGateSender& gate, TPropList& message) {
    const std::string phone = message.ValueNamed("Phone").asString();
    std::string format;
    int tag = 0;
    gate.PrefixFormatTag(phone, format, tag);
    message.SetValue("Phone_Format", Variant(format));
    message.SetValue("Phone_Tag", Variant(int32_t{tag}));
    message.SetValue("Phone_Country", Variant(format.empty() ? std::string() : gate.PhonePart(phone, 0, format)));
    message.SetValue("Phone_DEF", Variant(format.empty() ? std::string() : gate.PhonePart(phone, 1, format)));
    message.SetValue("Phone_Number", Variant(format.empty() ? std::string() : gate.PhonePart(phone, 2, format)));

    const std::string text = message.ValueNamed("Text").asString();
    const int32_t maxSymbols =
        InfoInt(*gate.Info, isAscii(text) ? GateInfo::MaxSymbols : GateInfo::MaxUnicodeSymbols, 0);
    message.SetValue("MaxSymbols", Variant(maxSymbols));
    message.SetValue("LeaveSymbols", Variant(int32_t(maxSymbols - static_cast<int32_t>(text.size()))));

    if (message.ValueNamed("MessageType").asString() == "MMS" && message.ValueNamed("Subject").asString().empty())
        message.SetValue("Subject", Variant(fromUtf8("Без темы")));
}

} // namespace

std::string NoSenderErrorText(const std::string& gateName) {
    return fromUtf8("Шлюз \"") + gateName + fromUtf8("\" не найден или не умеет отправлять сообщения");
}

TGateSender* TSendDisp::CurrentGate() {
    return current().gate.get();
}

TSendProgress* TSendDisp::CurrentDialog() {
    return current().dialog.get();
}

bool TSendDisp::Send(TPropList& message, const std::string& gateName) {
    TCurrentSend& send = current();
    if (send.message) throw std::logic_error("a send is already running");
    if (!CreateDialog) throw std::logic_error("no progress dialog is set for the send dispatcher");
    send.message = &message;
    send.gateName = gateName;
    struct TForget {
        ~TForget() {
            current().message = nullptr;
            current().gateName.clear();
        }
    } forget;
    return Run();
}

bool TSendDisp::Run() {
    TCurrentSend& send = current();
    send.closing = false;
    send.gate = TGateFactory::CreateSender(send.gateName);
    if (!send.gate) {
        // Nothing to run: the caller learns it the way it learns every outcome.
        if (OnResult) OnResult(send.gateName, NoSenderErrorText(send.gateName), ssFailed, send.message);
        return false;
    }
    // Whatever happens: no worker left running, then the sender freed, then the dialog.
    struct TGuard {
        ~TGuard() {
            TCurrentSend& send = current();
            waitForWorker();
            send.gate.reset();
            send.dialog.reset();
            TSendDisp::OnProgress = nullptr;
            TSendDisp::OnCaptcha = nullptr;
            send.context.reset();
            send.closing = false;
        }
    } guard;

    TGateSender& gate = *send.gate;
    completeMessage(gate, *send.message);
    gate.SetMessage(send.message);

    send.context = std::make_unique<QObject>();
    send.dialog = CreateDialog();
    send.dialog->SetGate(&gate);
    StartRun();
    const bool ok = send.dialog->ShowModal();
    waitForWorker();
    Report();
    return ok;
}

void TSendDisp::StartRun() {
    startStage(stInit);
}

void TSendDisp::CodeEntered(const std::string& code) {
    TCurrentSend& send = current();
    if (!send.gate || send.worker || send.closing) return;
    send.gate->SetCode(code);
    startStage(stSendMessage);
}

void TSendDisp::ThreadDone(TSendThread& worker) {
    TCurrentSend& send = current();
    if (!send.gate || !send.dialog || worker.Gate != send.gate.get()) return;
    TGateSender& gate = *send.gate;
    const uint8_t stage = worker.Stage;

    if (send.dialog->CancelRequested) {
        gate.Cancel();
        if (stage == stCheckDelivery) gate.State = ssCancelledInCheck;
        send.dialog->Close(false);
        return;
    }

    const bool ok = gate.ErrorCode == geNone;
    if (!ok) gate.State = ssFailed;
    const uint8_t stageState = ok ? ssStageFinished : ssStageFailed;
    notify(stageState, stage);
    if (!ok) return; // the dialog shows the error and offers a retry

    switch (stage) {
    case stInit:
        startStage(InfoBool(*gate.Info, GateInfo::Captcha) ? stLoadCaptcha : stSendMessage);
        break;
    case stLoadCaptcha:
        // An answer that was no picture leaves nothing to send with: the run counts as failed unless a retry
        // gets further.
        if (!worker.Picture) {
            gate.SetError(geLoad, fromUtf8("Ошибка загрузки изображения"));
            gate.State = ssFailed;
        }
        if (OnCaptcha) OnCaptcha(worker.Picture.get());
        break;
    case stSendMessage:
        gate.State = ssSent;
        if (deliveryCheckApplies(gate, *send.message)) {
            startStage(stCheckDelivery);
        } else {
            notify(ssStageStarted, stCheckDelivery);
            notify(ssStageFinished, stCheckDelivery);
            closingStep(gate);
        }
        break;
    case stCheckDelivery:
        gate.State = ssDelivered;
        closingStep(gate);
        break;
    case stFinish:
        if (autoCloseOnSuccess()) send.dialog->Close(true);
        break;
    default:
        break;
    }
}

void TSendDisp::Report() {
    TCurrentSend& send = current();
    if (OnResult && send.gate) OnResult(send.gateName, send.gate->GetErrorText(), send.gate->State, send.message);
}
