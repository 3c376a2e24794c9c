#pragma once

#include "gates/gate_sender.h"
#include "gates/http_session.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TEvalutor;
class TText;
class TPostData;
class THTTPClient;
class TPicture;

// The sender of every gate whose Class is "HTTP". It knows no operator: each step of a send is described by
// the gate's sender parameters, every one of them evaluated before use, and every request goes through one
// HTTP session kept for the whole send, retries included (so its cookies survive a retry).
//
// Stages never throw: whatever goes wrong ends up in ErrorCode/ErrorText (10 socket, 20 load or refusal,
// 30 expression, 50 delivery not confirmed, 999 anything else).
class THTTPGate : public TGateSender {
public:
    // The browser the gate sessions present themselves as.
    static constexpr const char* GateUserAgent =
        "Mozilla/5.0 (Windows; U; Windows NT 5.1; ru; rv:1.8.1.11) Gecko/20071127 Firefox/2.0.0.11";

    // A sender for the gate with the program's network settings.
    explicit THTTPGate(const std::string& name);
    // The same with the given network settings and request time-out (ms without progress).
    THTTPGate(const std::string& name, const TNetworkSettings& network, int timeoutMs = TMyHTTPSend::DefaultTimeout);
    ~THTTPGate() override;

    void SetParamDefaults() override;
    std::unique_ptr<TSendLogger> CreateLogger() override;
    void SetMessage(TPropList* message) override;
    bool Init() override;
    std::unique_ptr<TPicture> LoadCaptcha() override;
    bool SendMessage() override;
    bool CheckDelivery() override;
    void Finish() override;
    // Also stops a request that is running, so that a cancel does not wait for the request's time-out, and a
    // script that is running, at its next loop step.
    void Cancel() override;

    // The three kinds of form submission: the send, the multimedia upload, the delivery check by POST.
    enum TSubmitRow { srSend = 0, srUpload = 1, srCheck = 2 };

    // The parameter's value evaluated; Null becomes empty. An expression error sets 30 and is rethrown.
    Variant Evaluate(const std::string& name);
    std::string EvaluateText(const std::string& name);
    // Empty text counts as false; any other text goes by the variant's own conversion.
    bool EvaluateBool(const std::string& name);

    // GET with an optional Referer, redirects followed; true when the answer was a 200.
    bool GetPage(const std::string& url, const std::string& referer);
    // Posts (or for the send row with "SendMethod", requests) one row; true only when the answer passed the
    // row's success test.
    bool Submit(int row);
    // A request an expression makes through HTTP.HTTPMethod.
    void ScriptRequest(const std::string& method, const std::string& url);
    // "URL", one value per answer header line, then the cookies into Cookies.
    void PublishAnswer();
    void PullCookies();
    void PushCookies();
    void ResetRequest(bool clearAnswer);
    // The answer's bytes from the character set named by the evaluated "Encoding" into Html.
    void DecodeAnswer();
    // Sleeps in steps of at most 100 ms; false as soon as the send is cancelled, true after ms have passed.
    bool WaitMs(int64_t ms);

    // Field order is construction order; the destructor frees them in the gate's own order.
    std::unique_ptr<TEvalutor> Evaluator;
    std::unique_ptr<TMyHTTPSend> Session;
    std::unique_ptr<TText> Html;
    std::unique_ptr<TPropList> Stored;
    std::unique_ptr<TPostData> PostData;
    std::unique_ptr<THTTPClient> HTTP;
    std::unique_ptr<TPropList> Cookies;

private:
    // Read by the running script at every loop step; set by Cancel from the user-interface thread.
    std::atomic<bool> scriptCancel_{false};
    // Turns an exception that left a stage's work into the error pair (an expression error keeps its 30).
    void StageFailed();
    // Sets 10 from the session's socket error and returns true when there is one.
    bool TakeSocketError(bool requestOk);
};
