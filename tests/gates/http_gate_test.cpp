#include "gates/http_gate.h"

#include "core/encoding.h"
#include "core/ini_store.h"
#include "core/mime_utils.h"
#include "core/options.h"
#include "core/paths.h"
#include "core/text_utils.h"
#include "gates/gate_factory.h"
#include "script/http_client.h"
#include "script/text_object.h"

#include "support/gui_app.h"
#include "support/operator_site.h"
#include "support/test_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> StandardHeaderNames = {"Accept", "Accept-Language", "Accept-Charset", "Pragma",
                                                      "Cache-Control"};

std::string cp1251(const char* utf8) {
    return fromUtf8(utf8);
}

// The names of the request's header lines, in order.
std::vector<std::string> headerNames(const TestHttpRequest& r) {
    std::vector<std::string> names;
    for (const auto& [name, value] : r.headers)
        names.push_back(name);
    return names;
}

// Positions of the names in the request's headers; -1 for a missing one.
std::vector<int> positionsOf(const TestHttpRequest& r, const std::vector<std::string>& wanted) {
    const std::vector<std::string> names = headerNames(r);
    std::vector<int> out;
    for (const std::string& w : wanted) {
        int at = -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (AnsiSameText(names[i], w)) at = static_cast<int>(i);
        out.push_back(at);
    }
    return out;
}

void expectInOrder(const TestHttpRequest& r, const std::vector<std::string>& names) {
    const std::vector<int> at = positionsOf(r, names);
    for (size_t i = 0; i < at.size(); ++i) {
        EXPECT_GE(at[i], 0) << names[i] << " missing from " << r.raw;
        if (i > 0) EXPECT_GT(at[i], at[i - 1]) << names[i] << " out of order in " << r.raw;
    }
}

class HttpGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        ASSERT_TRUE(site.ImportGates());
        sms.SetValue("Phone", Variant("79161234567"));
        sms.SetValue("Text", Variant(cp1251("Привет, мир & co")));
    }

    std::unique_ptr<THTTPGate> Open(const std::string& name, TPropList* message, int timeoutMs = 5000) {
        auto gate = std::make_unique<THTTPGate>(name, OperatorSite::Direct(), timeoutMs);
        gate->SetMessage(message);
        return gate;
    }

    TestProfile profile;
    OperatorSite site;
    TSMS sms;
};

TEST_F(HttpGateTest, FactoryMakesTheHTTPGateForClassHTTP) {
    std::unique_ptr<TGateSender> sender = TGateFactory::CreateSender("OpForm");
    ASSERT_NE(sender, nullptr);
    EXPECT_NE(dynamic_cast<THTTPGate*>(sender.get()), nullptr);
    EXPECT_EQ(sender->Params->ValueNamed("HandleRedirects").asString(), "1");
}

TEST_F(HttpGateTest, WholeSendCarriesCookieTokenCodeAndFollowsTheRelativeRedirect) {
    auto gate = Open("OpForm", &sms);

    ASSERT_TRUE(gate->Init()) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_TRUE(gate->Html->ExistsStr(cp1251("Отправка SMS")));

    std::unique_ptr<TPicture> picture = gate->LoadCaptcha();
    ASSERT_NE(picture, nullptr) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_EQ(gate->ErrorCode, 0);
    EXPECT_EQ(gate->CaptchaDescription, cp1251("Введите код с картинки"));
    // The cleaned picture is the blue middle of the captcha only.
    ASSERT_EQ(picture->Width(), 50);
    ASSERT_EQ(picture->Height(), 30);
    for (QPoint p : {QPoint(0, 0), QPoint(49, 29), QPoint(25, 15)})
        EXPECT_EQ(picture->Image().pixel(p) & 0xFFFFFF, 0x0000FFu) << p.x() << "," << p.y();

    gate->SetCode(OperatorSite::CaptchaCode);
    ASSERT_TRUE(gate->SendMessage()) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_EQ(gate->HTTP->ValueNamed("URL").asString(), site.base() + "/done?id=77");
    EXPECT_EQ(gate->Cookies->ValueNamed("sent").asString(), "yes");

    ASSERT_TRUE(gate->CheckDelivery()) << gate->ErrorCode << " " << gate->GetErrorText();
    gate->Finish();
    EXPECT_EQ(gate->ErrorCode, 0);
    EXPECT_EQ(gate->Stored->ValueNamed("done").asString(), "yes");

    const auto form = site.requests("/form");
    ASSERT_EQ(form.size(), 1u);
    expectInOrder(form[0], StandardHeaderNames);
    EXPECT_EQ(form[0].header("User-Agent"), THTTPGate::GateUserAgent);
    EXPECT_EQ(form[0].version, "HTTP/1.1");
    EXPECT_FALSE(form[0].hasHeader("Referer"));

    const auto captcha = site.requests("/captcha.png");
    ASSERT_EQ(captcha.size(), 1u);
    EXPECT_EQ(captcha[0].header("Referer"), site.base() + "/form");
    EXPECT_TRUE(HasCookie(captcha[0], OperatorSite::SessionCookie));

    const auto send = site.requests("/send");
    ASSERT_EQ(send.size(), 1u);
    EXPECT_EQ(send[0].method, "POST");
    EXPECT_EQ(send[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(send[0].header("Referer"), site.base() + "/form");
    EXPECT_TRUE(HasCookie(send[0], OperatorSite::SessionCookie));
    expectInOrder(send[0], {"Accept", "Accept-Language", "Accept-Charset", "Pragma", "Cache-Control", "Referer"});
    // Field order as the expressions added them; the text in the page's charset, escaped.
    EXPECT_EQ(send[0].body.rfind("token=T0K-9f3&phone=79161234567&text=%CF%F0%E8%E2%E5%F2", 0), 0u) << send[0].body;
    EXPECT_EQ(FormField(send[0].body, "text"), sms.ValueNamed("Text").asString());
    EXPECT_EQ(FormField(send[0].body, "code"), OperatorSite::CaptchaCode);

    // The redirect's GET carries the cookie set on the 302 itself.
    const auto done = site.requests("/done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].method, "GET");
    EXPECT_TRUE(done[0].body.empty());
    EXPECT_TRUE(HasCookie(done[0], "sent=yes"));
    EXPECT_TRUE(HasCookie(done[0], OperatorSite::SessionCookie));

    // Three "wait" answers, then the final one; each status request names the post URL as Referer.
    const auto status = site.requests("/status");
    ASSERT_EQ(status.size(), 4u);
    for (const auto& r : status) {
        EXPECT_EQ(r.target, "/status?id=77");
        EXPECT_EQ(r.header("Referer"), site.base() + "/send");
    }
}

TEST_F(HttpGateTest, RefusalTextComesOutOfThePageAndRetryKeepsTheSessionCookie) {
    auto gate = Open("OpForm", &sms);
    ASSERT_TRUE(gate->Init());
    ASSERT_NE(gate->LoadCaptcha(), nullptr);
    gate->SetCode("0000");
    EXPECT_FALSE(gate->SendMessage());
    EXPECT_EQ(gate->ErrorCode, 20);
    const std::string fragment = cp1251("<b>Ошибка:</b>\r\n  неверный   код<br/>\r\nподтверждения");
    EXPECT_EQ(gate->ErrorText, StripTags(fragment));
    EXPECT_EQ(gate->GetErrorText().find('<'), std::string::npos);
    EXPECT_NE(gate->GetErrorText().find(cp1251("неверный код")), std::string::npos) << gate->GetErrorText();

    // "Повторить": the same sender from stage 0.
    ASSERT_TRUE(gate->Init());
    ASSERT_NE(gate->LoadCaptcha(), nullptr);
    gate->SetCode(OperatorSite::CaptchaCode);
    EXPECT_TRUE(gate->SendMessage()) << gate->ErrorCode << " " << gate->GetErrorText();

    const auto form = site.requests("/form");
    ASSERT_EQ(form.size(), 2u);
    EXPECT_FALSE(form[0].hasHeader("Cookie"));
    EXPECT_TRUE(HasCookie(form[1], OperatorSite::SessionCookie));
}

TEST_F(HttpGateTest, DeliveryThatNeverBecomesFinalEndsWith50AfterTheAllowedChecks) {
    auto gate = Open("OpNever", &sms);
    EXPECT_FALSE(gate->CheckDelivery());
    EXPECT_EQ(gate->ErrorCode, 50);
    EXPECT_EQ(gate->GetErrorText(), cp1251("Превышен интервал ожидания подтверждения доставки"));
    EXPECT_EQ(site.requests("/status").size(), 3u);
}

TEST_F(HttpGateTest, CancelDuringTheDeliveryWaitEndsTheStageAtTheNextPoll) {
    auto gate = Open("OpSlowCheck", &sms);
    Clock::time_point cancelledAt;
    std::thread worker([&] { gate->CheckDelivery(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    cancelledAt = Clock::now();
    gate->Cancel();
    worker.join();
    // About 100 ms; the bound only guards against waiting out the 30 s delay.
    EXPECT_LT(Clock::now() - cancelledAt, std::chrono::seconds(1));
    EXPECT_TRUE(gate->IsCancelled());
    EXPECT_NE(gate->ErrorCode, 500);
    EXPECT_TRUE(site.requests("/status").empty());
}

TEST_F(HttpGateTest, CancelStopsARequestThatHangs) {
    sms.SetValue("Text", Variant("silent"));
    auto gate = Open("OpFaults", &sms, 60000);
    std::thread worker([&] { gate->Init(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point cancelledAt = Clock::now();
    gate->Cancel();
    worker.join();
    EXPECT_LT(Clock::now() - cancelledAt, std::chrono::seconds(5));
    EXPECT_EQ(gate->ErrorCode, 10);
}

TEST_F(HttpGateTest, CancelStopsAScriptThatLoops) {
    auto gate = Open("OpEndless", &sms);
    std::thread worker([&] { gate->Init(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Clock::time_point cancelledAt = Clock::now();
    gate->Cancel();
    worker.join();
    EXPECT_LT(Clock::now() - cancelledAt, std::chrono::seconds(5));
    EXPECT_EQ(gate->ErrorCode, 30);
    EXPECT_TRUE(gate->IsCancelled());
}

TEST_F(HttpGateTest, MultimediaUploadGoesFirstAsMultipartAndFeedsTheSend) {
    const std::string png = OperatorSite::CaptchaPng();
    TMMSContentData attachment;
    TMemoryStream stream(png);
    attachment.SetValue("FileName", Variant("pic.png"));
    attachment.SetValue("ContentType", Variant("image/png"));
    attachment.SetObject("Stream", &stream);
    TMMS mms;
    mms.SetValue("Phone", Variant("79161234567"));
    mms.SetValue("Subject", Variant(cp1251("Тема")));
    mms.SetObject("MultiMedia", &attachment);

    auto gate = Open("OpMMS", &mms);
    ASSERT_TRUE(gate->SendMessage()) << gate->ErrorCode << " " << gate->GetErrorText();

    const auto upload = site.requests("/upload");
    ASSERT_EQ(upload.size(), 1u);
    const std::string type = upload[0].header("Content-Type");
    const std::string prefix = "multipart/form-data; boundary=";
    ASSERT_EQ(type.rfind(prefix, 0), 0u) << type;
    const std::string b = type.substr(prefix.size());
    EXPECT_EQ(b.size(), 8u + std::string("_Zelnoria_boundary").size());
    const std::string expected =
        "--" + b + "\r\ncontent-disposition: form-data; name=\"phone\"\r\n\r\n79161234567\r\n" + "--" + b +
        "\r\ncontent-disposition: form-data; name=\"subject\"\r\n\r\n" + cp1251("Тема") + "\r\n" + "--" + b +
        "\r\nContent-disposition: form-data; name=\"file\"; filename=\"pic.png\"\r\n" +
        "Content-Type: image/png\r\n\r\n" + png + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(upload[0].body, expected);
    EXPECT_EQ(upload[0].header("Referer"), site.base() + "/mms");

    const auto send = site.requests("/mms_send");
    ASSERT_EQ(send.size(), 1u);
    EXPECT_EQ(send[0].body, "phone=79161234567&file=F-1");
    EXPECT_EQ(send[0].header("Referer"), "");
}

TEST_F(HttpGateTest, MMSWithoutAttachmentSkipsTheUpload) {
    TMMS mms;
    mms.SetValue("Phone", Variant("79161234567"));
    auto gate = Open("OpMMS", &mms);
    EXPECT_FALSE(gate->SendMessage());
    EXPECT_EQ(gate->ErrorCode, 20);
    EXPECT_EQ(gate->ErrorText, "no file");
    EXPECT_TRUE(site.requests("/upload").empty());
    EXPECT_EQ(site.requests("/mms_send").size(), 1u);
}

TEST_F(HttpGateTest, SendInitMakesItsOwnRequestWithExtraHeaders) {
    auto gate = Open("OpApi", &sms);
    ASSERT_TRUE(gate->Init()) << gate->ErrorCode << " " << gate->GetErrorText();

    const auto api = site.requests("/api/session");
    ASSERT_EQ(api.size(), 1u);
    expectInOrder(api[0], {"Accept", "Accept-Language", "Accept-Charset", "Pragma", "Cache-Control", "X-Requested-With",
                           "X-Api-Version", "Referer"});
    EXPECT_EQ(api[0].header("X-Api-Version"), "2");
    EXPECT_EQ(api[0].header("Referer"), site.base() + "/start");

    // After the expression's request "HTTP" shows no answer and no headers; page and cookies remain.
    EXPECT_EQ(gate->Stored->ValueNamed("key").asString(), "K-55");
    EXPECT_EQ(gate->Stored->ValueNamed("answers").asString(), "0");
    EXPECT_EQ(gate->Stored->ValueNamed("headers").asString(), "0");

    // The page load uses the key, the script's Referer, the server's cookie and the one the script set.
    const auto form = site.requests("/form");
    ASSERT_EQ(form.size(), 1u);
    EXPECT_EQ(form[0].target, "/form?key=K-55");
    EXPECT_EQ(form[0].header("Referer"), site.base() + "/start");
    EXPECT_TRUE(HasCookie(form[0], "api=1"));
    EXPECT_TRUE(HasCookie(form[0], "pref=ru"));
    EXPECT_FALSE(form[0].hasHeader("X-Requested-With"));
}

// Cookies mirrors the session's cookies: what an expression sets there goes with the next gate request, an
// empty value takes the cookie away, and after the answer it shows the session's cookies again.
TEST_F(HttpGateTest, CookiesSetByAnExpressionGoWithTheNextRequestAndEmptyRemovesOne) {
    auto gate = Open("OpCookies", &sms);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(gate->Init()) << gate->ErrorCode << " " << gate->GetErrorText();
        EXPECT_EQ(gate->Cookies->ValueNamed("sid").asString(), "S42");
        EXPECT_EQ(gate->Cookies->ValueNamed("lang").asString(), "en");
    }
    const auto form = site.requests("/form");
    ASSERT_EQ(form.size(), 2u);
    for (const auto& r : form) {
        EXPECT_EQ(r.header("Cookie"), "lang=en");
    }
}

// The answer of a script's own request is decoded by the evaluated "Encoding" while that script still runs.
TEST_F(HttpGateTest, ScriptRequestDecodesByAnEncodingExpressionWhileTheScriptRuns) {
    auto gate = Open("OpApiEncoding", &sms);
    ASSERT_TRUE(gate->Init()) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_EQ(gate->Stored->ValueNamed("key").asString(), "K-55");
    EXPECT_EQ(gate->Stored->ValueNamed("after").asString(), "yes");
    // Once for the script's answer, once for the page.
    EXPECT_EQ(gate->Stored->ValueNamed("enc").asString(), "ee");
    EXPECT_TRUE(gate->Html->ExistsStr(cp1251("Отправка SMS")));
    ASSERT_EQ(site.requests("/form").size(), 1u);
    EXPECT_EQ(site.requests("/form")[0].target, "/form?key=K-55");
}

TEST_F(HttpGateTest, UTF8PagesAreDecodedAndFieldsSentInUTF8) {
    sms.SetValue("Text", Variant(cp1251("Привет")));
    auto gate = Open("OpUtf8", &sms);
    ASSERT_TRUE(gate->Init()) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_TRUE(gate->Html->ExistsStr(cp1251("Отправка SMS")));
    ASSERT_TRUE(gate->SendMessage()) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_TRUE(gate->Html->ExistsStr(cp1251("Сообщение принято")));
    const auto send = site.requests("/utf8/send");
    ASSERT_EQ(send.size(), 1u);
    EXPECT_EQ(send[0].body, "token=T0K-9f3&text=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82");
}

TEST_F(HttpGateTest, ExpressionErrorGives30WithTheEvaluatorsMessage) {
    auto gate = Open("OpBroken", &sms);
    EXPECT_FALSE(gate->Init());
    EXPECT_EQ(gate->ErrorCode, 30);
    EXPECT_EQ(gate->ErrorText.rfind(cp1251("Ошибка парсинга  ("), 0), 0u) << gate->ErrorText;
}

// What a broken or hostile server does to a send: each ends with its error pair, nothing hangs.
TEST_F(HttpGateTest, FaultyServersEndWithTheirErrorPair) {
    struct Case {
        const char* path;
        bool submit; // the send stage instead of Init
        int code;
        const char* textStart; // ErrorText begins with it
    };
    const std::vector<Case> cases = {
        {"silent", false, 10, "10060: "}, {"silent", true, 10, "10060: "}, {"garbage", false, 10, ""},
        {"empty", false, 10, ""},         {"empty", true, 10, ""},         {"loop", false, 20, ""},
        {"loop", true, 20, ""},           {"missing", false, 20, ""},      {"missing", true, 20, ""},
        {"huge", false, 0, ""},
    };
    for (const Case& c : cases) {
        sms.SetValue("Text", Variant(c.path));
        auto gate = Open("OpFaults", &sms, 1000);
        const bool ok = c.submit ? gate->SendMessage() : gate->Init();
        EXPECT_EQ(ok, c.code == 0) << c.path;
        EXPECT_EQ(gate->ErrorCode, c.code) << c.path << ": " << gate->ErrorText;
        EXPECT_EQ(gate->ErrorText.rfind(c.textStart, 0), 0u) << c.path << ": " << gate->ErrorText;
        if (c.code == 10) {
            EXPECT_NE(gate->ErrorText.find(": "), std::string::npos) << c.path;
        } else if (c.code == 20) {
            EXPECT_EQ(gate->ErrorText, "") << c.path;
        }
    }
    // An answer cut short by the server closing counts as it arrived; the gate's own test judges the page.
    sms.SetValue("Text", Variant("cut"));
    auto cut = Open("OpFaults", &sms, 1000);
    EXPECT_TRUE(cut->Init()) << cut->ErrorCode << " " << cut->ErrorText;
    EXPECT_EQ(cut->Html->Text(), "<html>only the start");
    // The endless redirect stops after ten followed requests.
    EXPECT_LE(site.requests("/loop").size(), 2u * 11u);
    sms.SetValue("Text", Variant("huge"));
    auto gate = Open("OpFaults", &sms, 5000);
    ASSERT_TRUE(gate->Init());
    EXPECT_EQ(gate->Html->Text().size(), OperatorSite::HugeSize);
}

} // namespace

namespace {

TEST_F(HttpGateTest, SendMethodGETRequestsSendURLWithoutBody) {
    auto gate = Open("OpGet", &sms);
    ASSERT_TRUE(gate->Init());
    EXPECT_TRUE(gate->SendMessage()) << gate->ErrorCode << " " << gate->GetErrorText();
    const auto done = site.requests("/done");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].method, "GET");
    EXPECT_EQ(done[0].target, "/done?id=5");
    EXPECT_TRUE(done[0].body.empty());
    EXPECT_FALSE(done[0].hasHeader("Content-Length"));
    EXPECT_EQ(done[0].header("Referer"), site.base() + "/form");
}

TEST_F(HttpGateTest, RedirectAnswerCountsWhenTheGateDoesNotFollowIt) {
    auto gate = Open("OpNoFollow", &sms);
    EXPECT_TRUE(gate->SendMessage()) << gate->ErrorCode << " " << gate->GetErrorText();
    EXPECT_EQ(site.requests("/loop").size(), 1u);
    EXPECT_EQ(gate->HTTP->ValueNamed("Location").asString().rfind("loop?n=", 0), 0u);
    EXPECT_EQ(gate->HTTP->ValueNamed("URL").asString(), site.base() + "/loop");
    // The raw post body goes out as it is, with the url-encoded type.
    EXPECT_EQ(site.requests("/loop")[0].body, "x=1");
    EXPECT_EQ(site.requests("/loop")[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

// Only the bytes tell what the picture is: every page here is served as application/octet-stream.
TEST_F(HttpGateTest, CaptchaIsKnownByItsBytesAndAnythingElseGivesNoneWithoutAnError) {
    struct Case {
        const char* path;
        const char* mimeType; // of the picture; nullptr: none
        QSize size;
        int code;
    };
    const std::vector<Case> cases = {
        {"captcha.png", "image/png", {100, 30}, 0},
        {"captcha.jpg", "image/jpeg", {100, 30}, 0},
        {"captcha.bmp", "image/bmp", {100, 30}, 0},
        {"captcha.gif", "image/gif", {1, 1}, 0},
        {"broken.png", nullptr, {}, 0},
        {"form", nullptr, {}, 0},
        {"missing", nullptr, {}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sms.SetValue("Text", Variant(c.path));
        auto gate = Open("OpFaults", &sms);
        const std::unique_ptr<TPicture> picture = gate->LoadCaptcha();
        EXPECT_EQ(gate->ErrorCode, c.code);
        EXPECT_TRUE(gate->CaptchaDescription.empty());
        ASSERT_EQ(picture != nullptr, c.mimeType != nullptr);
        if (!picture) continue;
        EXPECT_EQ(picture->MimeType(), c.mimeType);
        EXPECT_EQ(picture->Image().size(), c.size);
    }
}

TEST_F(HttpGateTest, CleaningThatDrawsNothingGivesNoPictureWithoutAnError) {
    auto gate = Open("OpNoClean", &sms);
    EXPECT_EQ(gate->LoadCaptcha(), nullptr);
    EXPECT_EQ(gate->ErrorCode, 0);
    EXPECT_EQ(gate->Stored->ValueNamed("looked").asString(), "yes");
    EXPECT_EQ(site.requests("/captcha.png").size(), 1u);
}

// Options over a temporary settings file with Send\LogSend on and the data folder in the profile.
class LoggingOn {
public:
    explicit LoggingOn(const TestProfile& profile)
        : store_((profile.path() / "Zelnoria.ini").string()), options_(&store_), folder_(GlobalPaths.DataFolder) {
        options_.WriteBool(OptKey::SendLogSend, true);
        GlobalOptions = &options_;
        GlobalPaths.DataFolder = profile.folder();
    }
    ~LoggingOn() {
        GlobalOptions = nullptr;
        GlobalPaths.DataFolder = folder_;
    }

private:
    TIniKeyStore store_;
    TOptions options_;
    std::string folder_;
};

TEST_F(HttpGateTest, LoggedSendWritesEveryExchangeOfTheGatesSession) {
    LoggingOn logging(profile);
    {
        auto gate = Open("OpForm", &sms);
        ASSERT_NE(gate->Logger, nullptr);
        ASSERT_TRUE(gate->Init());
    }
    const std::filesystem::path folder = profile.path() / "Log" / "HTTP";
    for (const char* file : {"info.txt", "01_GET_s_1h.txt", "02_GET_r_1h.txt", "02_GET_r_2c.htm"})
        EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
    TMemoryStream info;
    ASSERT_TRUE(info.LoadFromFile((folder / "info.txt").string()));
    EXPECT_NE(info.Data().find("Gate: OpForm v.2"), std::string::npos) << info.Data();
}

} // namespace

namespace {

// Expressions fill PostData and Stored as they run, so a gate relies on the order in which a row's
// parameters are read. Each parameter of OpOrder notes its name in Stored as it is evaluated.
TEST_F(HttpGateTest, SubmitEvaluatesEveryRowInTheFixedOrder) {
    const std::string order =
        "multipart,postdata,custommime,posturl,referer,redirects,redirects,dontload,encoding,success,error,";
    struct Case {
        int row;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {THTTPGate::srSend, "method," + order}, {THTTPGate::srUpload, order}, {THTTPGate::srCheck, order}};
    for (const Case& c : cases) {
        auto gate = Open("OpOrder", &sms);
        EXPECT_FALSE(gate->Submit(c.row));
        EXPECT_EQ(gate->ErrorCode, 20) << c.row;
        EXPECT_EQ(gate->ErrorText, "refused") << c.row;
        EXPECT_EQ(gate->Stored->ValueNamed("o").asString(), c.expected) << c.row;
    }
    const auto posts = site.requests("/done");
    ASSERT_EQ(posts.size(), cases.size());
    for (const auto& r : posts) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.header("Referer"), site.base() + "/ref");
    }
}

} // namespace

namespace {

TEST_F(HttpGateTest, DeliveryCheckByGETOrPOSTEndsWithTheFinalAnswer) {
    const std::string refusal = StripTags("<b>rejected</b>:\r\n number   blocked");
    struct Case {
        const char* gate;
        const char* id;
        int code;
        std::string text;
        size_t requests;
    };
    const std::vector<Case> cases = {
        {"OpGetCheck", "77", 0, "", 3},         {"OpPostCheck", "77", 0, "", 3},
        {"OpGetCheck", "gone", 20, refusal, 1}, {"OpPostCheck", "gone", 20, refusal, 1},
        {"OpPostCheck", "never", 50, "", 6},
    };
    for (const Case& c : cases) {
        OperatorSite fresh;
        ASSERT_TRUE(fresh.ImportGates());
        fresh.SetWaitAnswers(2);
        sms.SetValue("Text", Variant(c.id));
        auto gate = Open(c.gate, &sms);
        EXPECT_EQ(gate->CheckDelivery(), c.code == 0) << c.gate << " " << c.id;
        EXPECT_EQ(gate->ErrorCode, c.code) << c.gate << " " << c.id;
        EXPECT_EQ(gate->ErrorText, c.text) << c.gate << " " << c.id;
        const auto status = fresh.requests("/status");
        ASSERT_EQ(status.size(), c.requests) << c.gate << " " << c.id;
        EXPECT_EQ(status[0].method, std::string(c.gate) == "OpPostCheck" ? "POST" : "GET");
        // Without "cd_referer" the status requests name the post URL.
        EXPECT_EQ(status[0].header("Referer"), std::string(c.gate) == "OpPostCheck" ? "" : fresh.base() + "/send");
    }
}

} // namespace
