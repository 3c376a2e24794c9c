#include "send/send_thread.h"

#include "core/mime_utils.h"
#include "gates/gate_sender.h"

#include <QMetaObject>
#include <QObject>
#include <exception>
#include <utility>

TSendThread::TSendThread(TGateSender* gate, QObject* context, TDoneHandler onDone, uint8_t stage)
    : Gate(gate), Stage(stage), context_(context), onDone_(std::move(onDone)) {
    thread_ = std::thread([this] { Execute(); });
}

TSendThread::~TSendThread() {
    if (thread_.joinable()) thread_.join();
}

void TSendThread::Execute() {
    try {
        switch (Stage) {
        case stInit:
            Gate->Init();
            break;
        case stLoadCaptcha:
            Picture = Gate->LoadCaptcha();
            break;
        case stSendMessage:
            Gate->SendMessage();
            break;
        case stCheckDelivery:
            Gate->CheckDelivery();
            break;
        case stFinish:
            Gate->Finish();
            break;
        default:
            break;
        }
    } catch (...) {
        // A stage is judged by ErrorCode alone; an escaped failure must not pass for a success. Its message
        // is a developer's, so the user sees the standard text of 999.
        if (Gate->ErrorCode == geNone) Gate->SetError(geUnknown, {});
    }
    // The handler is copied into the call, so that it may free this worker.
    QMetaObject::invokeMethod(
        context_, [this, done = onDone_] { done(*this); }, Qt::QueuedConnection);
}
