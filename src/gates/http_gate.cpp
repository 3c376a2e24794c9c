#include "gates/http_gate.h"

#include "core/charset.h"
#include "core/encoding.h"
#include "core/mime_utils.h"
#include "core/options.h"
#include "core/text_utils.h"
#include "gates/gate_factory.h"
#include "gates/send_logger.h"
#include "script/evaluator.h"
#include "script/http_client.h"
#include "script/image_process.h"
#include "script/post_data.h"
#include "script/text_object.h"

#include <algorithm>
#include <chrono>
#include <thread>

// Referenced from the link options of the logic library so that the linker keeps this file, and with it
// the registration of the "HTTP" class, in every program that can make senders.
extern "C" {
int zelnoria_link_http_gate = 0;
}

namespace {

const TSenderClassRegistrar httpClass("HTTP", [](const std::string& name) -> std::unique_ptr<TGateSender> {
    return std::make_unique<THTTPGate>(name);
});

// The parameter names of one kind of form submission.
struct TSubmitNames {
    const char* referer;
    const char* multipart;
    const char* posturl;
    const char* postdata;
    const char* dontloadresult;
    const char* custommime;
    const char* success;
    const char* error;
};

constexpr TSubmitNames SubmitNames[] = {
    {"referer", "multipart", "posturl", "postdata", "dontloadresult", "custommime", "success", "error"},
    {"mu_referer", "mu_multipart", "mu_posturl", "mu_postdata", "mu_dontloadresult", "mu_custommime", "mu_success",
     "mu_error"},
    {"cd_referer", "cd_multipart", "cd_posturl", "cd_postdata", "cd_dontloadresult", "cd_custommime", "cd_success",
     "cd_error"},
};

int32_t SendSetting(std::string_view key, int32_t fallback) {
    return GlobalOptions ? GlobalOptions->ReadInteger(key) : fallback;
}

} // namespace

THTTPGate::THTTPGate(const std::string& name) : THTTPGate(name, NetworkSettingsFromOptions()) {}

THTTPGate::THTTPGate(const std::string& name, const TNetworkSettings& network, int timeoutMs) : TGateSender(name) {
    LoadDefinition();
    Evaluator = std::make_unique<TEvalutor>();
    Evaluator->SetCancelFlag(&scriptCancel_);
    Session = std::make_unique<TMyHTTPSend>(network, timeoutMs);
    Session->Protocol = "1.1";
    Session->UserAgent = GateUserAgent;
    Session->KeepAlive = true;
    Session->Status100 = false;
    Html = std::make_unique<TText>();
    Stored = std::make_unique<TPropList>();
    PostData = std::make_unique<TPostData>(false, Params->ValueNamed("Encoding").asString());
    HTTP = std::make_unique<THTTPClient>();
    HTTP->SetRequestHandler([this](std::string_view method, std::string_view url) {
        ScriptRequest(std::string(method), std::string(url));
    });
    Cookies = std::make_unique<TPropList>();
    Evaluator->AddObject("Html", Html.get());
    Evaluator->AddObject("GateInfo", Info.get());
    Evaluator->AddObject("Stored", Stored.get());
    Evaluator->AddObject("PostData", PostData.get());
    Evaluator->AddObject("HTTP", HTTP.get());
    Evaluator->AddObject("Cookies", Cookies.get());
    if (StartLog() && Logger) Session->Logger = dynamic_cast<THTTPLogger*>(Logger.get());
}

THTTPGate::~THTTPGate() {
    Evaluator.reset();
    Cookies.reset();
    Html.reset();
    Stored.reset();
    PostData.reset();
    Session.reset();
    HTTP.reset();
}

void THTTPGate::SetParamDefaults() {
    TGateSender::SetParamDefaults();
    Params->SetValue("HandleRedirects", Variant(int32_t{1}));
}

std::unique_ptr<TSendLogger> THTTPGate::CreateLogger() {
    return std::make_unique<THTTPLogger>(Name + " v." + std::to_string(Version));
}

void THTTPGate::SetMessage(TPropList* message) {
    TGateSender::SetMessage(message);
    Evaluator->AddObject(AnsiSameText(Type, "MMS") ? "MMS" : "SMS", message);
}

void THTTPGate::Cancel() {
    TGateSender::Cancel();
    scriptCancel_ = true;
    Session->Abort();
}

Variant THTTPGate::Evaluate(const std::string& name) {
    const std::string text = Params->ValueNamed(name).asString();
    try {
        Variant v = Evaluator->Evaluate(text);
        return v.isNull() ? Variant() : v;
    } catch (const EEvalException& e) {
        SetError(geParse, e.what());
        throw;
    }
}

std::string THTTPGate::EvaluateText(const std::string& name) {
    return Evaluate(name).asString();
}

bool THTTPGate::EvaluateBool(const std::string& name) {
    const Variant v = Evaluate(name);
    if (v.isEmpty() || (v.isString() && Trim(v.asString()).empty())) return false;
    return v.asBoolean();
}

void THTTPGate::StageFailed() {
    try {
        throw;
    } catch (const EEvalException&) {
        // Evaluate has recorded 30 with the evaluator's message.
    } catch (...) {
        if (ErrorCode == geNone || ErrorCode == geStillWaiting) SetError(geUnknown, {});
    }
}

bool THTTPGate::TakeSocketError(bool requestOk) {
    if (Session->SocketError == 0 && requestOk) return false;
    SetError(geConnection, std::to_string(Session->SocketError) + ": " + Session->SocketErrorDesc);
    return true;
}

void THTTPGate::ResetRequest(bool clearAnswer) {
    if (clearAnswer) HTTP->Clear();
    HTTP->Headers().Clear();
    Session->Reset();
}

void THTTPGate::PushCookies() {
    for (int i = 0; i < Cookies->Count(); ++i)
        Session->SetCookie(Cookies->Names(i), Cookies->Values(i).asString());
}

void THTTPGate::PullCookies() {
    Cookies->Clear();
    for (const std::string& cookie : Session->Cookies) {
        const size_t eq = cookie.find('=');
        if (eq == std::string::npos)
            Cookies->SetValue(cookie, Variant(std::string()));
        else
            Cookies->SetValue(cookie.substr(0, eq), Variant(cookie.substr(eq + 1)));
    }
}

void THTTPGate::PublishAnswer() {
    HTTP->PublishAnswer(Session->URL, Session->Headers);
    PullCookies();
}

void THTTPGate::DecodeAnswer() {
    const std::string encoding = EvaluateText("Encoding");
    Html->SetText(ConvertFromEncoding(Session->Document.Data(), encoding));
}

bool THTTPGate::GetPage(const std::string& url, const std::string& referer) {
    SetError(geNone, {});
    try {
        ResetRequest(true);
        if (!referer.empty()) Session->Headers.push_back("Referer: " + referer);
        Session->FollowRedirects = true;
        PushCookies();
        const bool ok = Session->HTTPMethod("GET", url);
        PublishAnswer();
        if (!TakeSocketError(ok)) SetError(Session->ResultCode == 200 ? geNone : geLoad, {});
    } catch (...) {
        StageFailed();
    }
    return ErrorCode == geNone;
}

bool THTTPGate::Submit(int row) {
    const TSubmitNames& names = SubmitNames[row];
    SetError(geNone, {});
    bool result = false;
    PostData->Clear();
    try {
        ResetRequest(true);
        const std::string method = row == srSend && Params->Exists("SendMethod") ? EvaluateText("SendMethod") : "POST";
        const bool post = AnsiSameText(method, "POST");
        std::string url;
        std::string rawBody;
        if (post) {
            PostData->SetMultiPart(EvaluateBool(names.multipart));
            rawBody = EvaluateText(names.postdata);
            std::string mime = EvaluateText(names.custommime);
            if (mime.empty()) mime = PostData->ContentType();
            Session->MimeType = mime;
            url = EvaluateText(names.posturl);
        } else {
            url = EvaluateText("SendURL");
        }
        const std::string referer =
            Params->Exists(names.referer) ? EvaluateText(names.referer) : EvaluateText("pageurl");
        Session->Headers.push_back("Referer: " + referer);
        Session->FollowRedirects = EvaluateBool("HandleRedirects");
        // The fields that the expressions above added are all in by now.
        if (post) Session->Document.Data() = rawBody.empty() ? PostData->Text() : rawBody;
        Session->Document.SetPosition(0);
        PushCookies();
        const bool ok = Session->HTTPMethod(method, url);
        PublishAnswer();
        if (TakeSocketError(ok)) return false;
        const int code = Session->ResultCode;
        // Read again even for a 200: expressions count on every parameter being evaluated in this order.
        const bool followed = EvaluateBool("HandleRedirects");
        const bool arrived = code == 200 || (!followed && (code == 301 || code == 302));
        if (!arrived) {
            SetError(geLoad, {});
            return false;
        }
        if (!EvaluateBool(names.dontloadresult)) DecodeAnswer();
        const std::string success = EvaluateText(names.success);
        if (row == srCheck && AnsiSameText(success, "wait")) {
            SetError(geStillWaiting, {});
        } else if (success.empty() || AnsiSameText(success, "false")) {
            SetError(geLoad, StripTags(EvaluateText(names.error)));
        } else {
            result = true;
            SetError(geNone, {});
        }
    } catch (...) {
        StageFailed();
        result = false;
    }
    return result;
}

void THTTPGate::ScriptRequest(const std::string& method, const std::string& url) {
    try {
        Session->Reset();
        const TPropList& headers = HTTP->Headers();
        for (int i = 0; i < headers.Count(); ++i)
            Session->Headers.push_back(headers.Names(i) + ": " + headers.Values(i).asString());
        if (!HTTP->CustomUserAgent().empty()) Session->UserAgent = HTTP->CustomUserAgent();
        Session->Headers.push_back("Referer: " + HTTP->Referer());
        if (AnsiSameText(method, "POST")) {
            Session->MimeType = HTTP->CustomMime().empty() ? PostData->ContentType() : HTTP->CustomMime();
            Session->Document.Data() = PostData->Text();
            Session->Document.SetPosition(0);
            PostData->Clear();
        }
        Session->FollowRedirects = HTTP->HandleRedirects();
        const bool ok = Session->HTTPMethod(method, url);
        PublishAnswer();
        if (!TakeSocketError(ok)) {
            if (Session->ResultCode == 200) {
                if (!HTTP->DontLoadResult()) DecodeAnswer();
                SetError(geNone, {});
            } else {
                SetError(geLoad, {});
            }
        }
    } catch (const EEvalException&) {
        // "Encoding" failed: 30 is recorded; the expression goes on and sees the error pair.
    } catch (const std::exception&) {
        SetError(geUnknown, {});
    }
    Session->Clear();
    ResetRequest(true);
}

bool THTTPGate::Init() {
    // A retry starts with a usable session; Cancel sets State before it aborts, so a cancel that comes
    // meanwhile is not lost.
    Session->ClearAbort();
    scriptCancel_ = false;
    if (IsCancelled()) {
        Session->Abort();
        scriptCancel_ = true;
    }
    Stored->Clear();
    SetError(geNone, {});
    try {
        Evaluate("SendInit");
        if (!HTTP->Protocol().empty()) Session->Protocol = HTTP->Protocol();
        const std::string page = EvaluateText("PageURL");
        if (!page.empty() && GetPage(page, HTTP->Referer())) DecodeAnswer();
    } catch (...) {
        StageFailed();
    }
    return ErrorCode == geNone;
}

std::unique_ptr<TPicture> THTTPGate::LoadCaptcha() {
    SetError(geNone, {});
    std::unique_ptr<TPicture> picture;
    try {
        CaptchaDescription = Params->Exists("ImageDescription") ? EvaluateText("ImageDescription") : std::string();
        const std::string image = EvaluateText("ImageURL");
        const std::string page = EvaluateText("PageURL");
        if (!GetPage(image, page)) return nullptr;
        try {
            picture = LoadPicture(Session->Document);
        } catch (const EPictureError&) {
            // A damaged picture is no picture: the dialog reports that it could not be shown.
            picture.reset();
        }
        if (picture && Params->Exists("proccessimage")) {
            auto img = std::make_unique<TImageProccess>(picture->Image());
            Evaluator->AddObject("Img", img.get());
            try {
                Evaluate("proccessimage");
            } catch (...) {
                Evaluator->Variables().RemoveNamed("Img");
                throw;
            }
            Evaluator->Variables().RemoveNamed("Img");
            // A script that never sized its result made no picture: nothing the user could read the code from.
            if (img->ResultBitmap().isNull())
                picture.reset();
            else
                picture = std::make_unique<TPicture>("image/bmp", img->ResultBitmap());
        }
    } catch (...) {
        StageFailed();
        picture.reset();
    }
    return picture;
}

bool THTTPGate::SendMessage() {
    SetError(geNone, {});
    try {
        if (AnsiSameText(Type, "MMS") && EvaluateBool("UploadMultimedia") && Message &&
            Message->ObjectNamed("MultiMedia") && !Submit(srUpload))
            return false;
        return Submit(srSend);
    } catch (...) {
        StageFailed();
    }
    return false;
}

bool THTTPGate::WaitMs(int64_t ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const int64_t passed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        const int64_t step = std::clamp<int64_t>(ms - passed, 1, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(step));
        if (IsCancelled()) return false;
        if (std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() >= ms) return true;
    }
}

bool THTTPGate::CheckDelivery() {
    SetError(geNone, {});
    try {
        std::string referer = EvaluateText("cd_referer");
        if (referer.empty()) referer = EvaluateText("posturl");
        int64_t count = Evaluate("cd_maxcheckdelivery").asInteger();
        if (count == 0) count = SendSetting("Send\\MaxChecksDelivery", 20);
        int64_t delay = Evaluate("cd_delay").asInteger();
        if (delay == 0) delay = SendSetting("Send\\CheckDeliveryDelay", 1000);
        int64_t delta = Evaluate("cd_delta").asInteger();
        if (delta == 0) delta = SendSetting("Send\\CheckDeliveryDelta", 1000);
        for (int64_t i = 0; i < count; ++i) {
            if (!WaitMs(delay)) break;
            delay += delta;
            if (AnsiSameText(EvaluateText("cd_method"), "POST")) {
                Submit(srCheck);
            } else if (GetPage(EvaluateText("cd_url"), referer)) {
                DecodeAnswer();
                const std::string success = EvaluateText("cd_success");
                if (AnsiSameText(success, "wait"))
                    SetError(geStillWaiting, {});
                else if (success.empty() || AnsiSameText(success, "false"))
                    SetError(geLoad, StripTags(EvaluateText("cd_error")));
                else
                    SetError(geNone, {});
            } else {
                SetError(geLoad, {});
            }
            if (ErrorCode != geStillWaiting) break;
        }
    } catch (...) {
        StageFailed();
    }
    if (ErrorCode == geStillWaiting) SetError(geDeliveryTimeout, {});
    return ErrorCode == geNone;
}

void THTTPGate::Finish() {
    SetError(geNone, {});
    try {
        Evaluate("SendDone");
    } catch (...) {
        StageFailed();
    }
}
