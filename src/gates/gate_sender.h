#pragma once

#include "gates/gate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TPicture;
class TSendLogger;

// Error codes of a send step.
enum TGateError : int32_t {
    geNone = 0,
    geConnection = 10, // socket error; ErrorText holds its number and description
    geLoad = 20,       // the page did not load or did not show success
    geParse = 30,      // a gate parameter could not be evaluated
    geWrongCode = 40,  // wrong confirmation code
    geDeliveryTimeout = 50,
    geStillWaiting = 500, // inside the delivery check only, never the outcome of a stage
    geUnknown = 999,
};

// Result state of a whole send.
enum TSendState : uint8_t {
    ssSent = 0,
    ssDelivered = 1,
    ssFailed = 2,
    ssCancelled = 4,
    ssCancelledInCheck = 5, // the message went out; the delivery check was cancelled
};

// Stages of a send, in the order the dispatcher runs them, and the states a stage notification carries.
enum TSendStage { stInit = 0, stLoadCaptcha = 1, stSendMessage = 2, stCheckDelivery = 3, stFinish = 4 };
enum TStageState { ssStageStarted = 0, ssStageFinished = 1, ssStageFailed = 2 };

// Base of every gate that sends. The dispatcher runs the stages (Init, LoadCaptcha, SendMessage,
// CheckDelivery, Finish) one at a time on worker threads and judges each only by ErrorCode; the quick
// operations run on the user-interface thread between stages. Cancel may come while a stage runs, which is
// why State is atomic; a stage that waits polls IsCancelled.
//
// A concrete class's constructor ends with LoadDefinition() (so that its own SetInfoDefaults and
// SetParamDefaults apply) and, once its own objects exist, StartLog().
class TGateSender : public TGate {
public:
    ~TGateSender() override;

    // Puts the class's parameter defaults into Params before the stored rows are read.
    virtual void SetParamDefaults();
    // The send log of this class; none by default.
    virtual std::unique_ptr<TSendLogger> CreateLogger();
    // Attaches the message (not owned) and writes its "PhoneFormat".
    virtual void SetMessage(TPropList* message);
    virtual bool Init();
    // The confirmation picture, owned by the caller; sets CaptchaDescription.
    virtual std::unique_ptr<TPicture> LoadCaptcha();
    // The typed code, into the message's "Code".
    virtual void SetCode(const std::string& code);
    virtual bool SendMessage();
    virtual bool CheckDelivery();
    virtual void Finish();
    virtual void Cancel();
    virtual std::string StageText(int stage, int stageState) const;

    void SetError(int32_t code, const std::string& text);
    // ErrorText when it is set, else the standard text of ErrorCode.
    std::string GetErrorText() const;
    bool IsCancelled() const;
    // Starts the send log when Send\LogSend is on; returns the setting.
    bool StartLog();

    // Empties Params and reads it again: the defaults, then the gate's ParamClass 1 rows as text.
    void LoadParams();

    std::unique_ptr<TPropList> Params;
    int32_t ErrorCode = geNone;
    std::string ErrorText;
    std::unique_ptr<TSendLogger> Logger;
    std::atomic<uint8_t> State{ssSent};
    TPropList* Message = nullptr;
    std::string CaptchaDescription;

protected:
    // Reads the Gate row; Info and Params stay empty until LoadDefinition.
    explicit TGateSender(const std::string& name);
    // Info and Params with the defaults of the most derived class, then the stored rows.
    void LoadDefinition();
};

// The standard text of an error code (empty for 0).
std::string StandardErrorText(int32_t code);
// The name the progress display shows for a stage.
std::string StageName(int stage);
