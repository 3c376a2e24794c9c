// The helper classes as gate definitions use them: through scripts run by the evaluator.

#include "core/encoding.h"
#include "core/proplist.h"
#include "core/stream.h"
#include "script/evaluator.h"
#include "script/http_client.h"
#include "script/image_process.h"
#include "script/post_data.h"
#include "script/text_object.h"
#include "support/gui_app.h"

#include <gtest/gtest.h>

namespace {

class HelperClassesInScripts : public ::testing::Test {
protected:
    void SetUp() override {
        eval.AddObject("Html", &html);
        eval.AddObject("PostData", &post);
        eval.AddObject("HTTP", &http);
        eval.AddObject("Stored", &stored);
        eval.AddObject("MMS", &mms);
        mms.SetObject("MultiMedia", &attachment);
        attachment.SetValue("FileName", Variant("a.gif"));
        attachment.SetValue("ContentType", Variant("image/gif"));
        attachment.SetObject("Stream", &gif);
    }

    std::string run(const std::string& script) { return eval.Evaluate("eval(" + script + ")").asString(); }

    TEvalutor eval;
    TText html{"<input name=\"token\" value=\"t0k\"><b>x</b>"};
    TPostData post{false, "UTF-8"};
    THTTPClient http;
    TPropList stored;
    TMMS mms;
    TMMSContentData attachment;
    TMemoryStream gif{std::string("GIF89a")};
};

} // namespace

TEST_F(HelperClassesInScripts, PageSearches) {
    struct Case {
        const char* script;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"Html.StrBetween('value=\"', '\"')", "t0k"},
        {"Html.Text", "<input name=\"token\" value=\"t0k\"><b>x</b>"},
        {"Html.Pos('value')", "21"},
        {"Html.PosEx('\"', 14)", "19"},
        {"Html.LastPos('\"')", "31"},
        {"Html.LastPosEx('\"', 11)", "27"},
        {"Html.ExistsStr('<b>')", "True"},
        {"Html.RegExp('value=\"(\\w+)\"', 1)", "t0k"},
        {"Html.StrBetweenRev('<', '>x')", "b"},
        {"html.strbetween('<b>', '</b>')", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.script), c.result) << c.script;
}

TEST_F(HelperClassesInScripts, FormFieldsFromAScript) {
    EXPECT_EQ(run("PostData.Add('token', Html.StrBetween('value=\"', '\"')); PostData.Add('n', 1 + 2); "
                  "PostData.Add('msg', 'a&b c'); PostData.Text"),
              "token=t0k&n=3&msg=a%26b c");
    EXPECT_EQ(run("PostData.Clear; PostData.UnsafeFormElem := PostData.UnsafeFormElem + ' '; "
                  "PostData.Add('m', 'a b'); PostData.Text"),
              "m=a%20b");
    EXPECT_EQ(run("PostData.Clear; PostData.AddRawData('x=1'); PostData.Add('y', '2'); PostData.Text"), "x=1&y=2");
    EXPECT_EQ(run("PostData.UnsafeFormName"), post.UnsafeFormName());
}

TEST_F(HelperClassesInScripts, MultipartBodyWithTheAttachment) {
    std::string body = run("PostData.MultiPart := True; PostData.Add('t', 'hi'); "
                           "PostData.AddData('file', MMS['MultiMedia']); PostData.Text");
    const std::string B = post.Bound();
    EXPECT_EQ(body, "--" + B + "\r\ncontent-disposition: form-data; name=\"t\"\r\n\r\nhi\r\n--" + B +
                        "\r\nContent-disposition: form-data; name=\"file\"; filename=\"a.gif\"\r\n"
                        "Content-Type: image/gif\r\n\r\nGIF89a\r\n--" +
                        B + "--\r\n");
    EXPECT_TRUE(post.MultiPart());
    EXPECT_EQ(run("PostData.Bound"), B);
    EXPECT_EQ(run("PostData.MultiPart"), "True");
}

TEST_F(HelperClassesInScripts, TheBodyStreamCanBeStored) {
    run("PostData.Add('a', '1'); Stored['body'] := PostData.Data");
    ASSERT_TRUE(stored.IsObjectNamed("body"));
    EXPECT_EQ(stored.ObjectNamed("body"), &post.Data());
}

TEST_F(HelperClassesInScripts, AddDataRefusesAnObjectThatIsNoRecord) {
    post.SetMultiPart(true);
    try {
        run("PostData.AddData('file', Html)");
        FAIL() << "no error";
    } catch (const EEvalException& e) {
        EXPECT_NE(std::string(e.what()).find("attachment record"), std::string::npos) << e.what();
    }
}

TEST_F(HelperClassesInScripts, RequestSettingsAndAScriptRequest) {
    std::string seen;
    http.SetRequestHandler([&](std::string_view method, std::string_view url) {
        seen = std::string(method) + " " + std::string(url) + " ref=" + http.Referer() +
               " hdr=" + http.Headers().ValueNamed("X-Requested-With").asString() +
               " redirects=" + (http.HandleRedirects() ? "yes" : "no");
        http.PublishAnswer("http://127.0.0.1/done", {"Location: /next"});
    });
    EXPECT_EQ(run("HTTP.Referer := 'http://127.0.0.1/form'; HTTP.HandleRedirects := False; "
                  "HTTP.Headers['X-Requested-With'] := 'XMLHttpRequest'; "
                  "HTTP.HTTPMethod('POST', 'http://127.0.0.1/send'); HTTP['Location']"),
              "/next");
    EXPECT_EQ(seen, "POST http://127.0.0.1/send ref=http://127.0.0.1/form hdr=XMLHttpRequest redirects=no");
    run("HTTP.CustomMime := 'text/xml'; HTTP.CustomUserAgent := 'Agent/1'; HTTP.DontLoadResult := True; "
        "HTTP.Protocol := '1.0'");
    EXPECT_EQ(http.CustomMime(), "text/xml");
    EXPECT_EQ(http.CustomUserAgent(), "Agent/1");
    EXPECT_TRUE(http.DontLoadResult());
    EXPECT_EQ(http.Protocol(), "1.0");
    EXPECT_EQ(run("HTTP.CustomMime + HTTP.CustomUserAgent + HTTP.Protocol + HTTP['URL']"),
              "text/xmlAgent/11.0http://127.0.0.1/done");
    EXPECT_EQ(run("HTTP.DontLoadResult and not HTTP.HandleRedirects"), "True");
}

TEST_F(HelperClassesInScripts, ScriptRequestWithoutAGateIsAClearError) {
    try {
        run("HTTP.HTTPMethod('GET', 'http://127.0.0.1/')");
        FAIL() << "no error";
    } catch (const EEvalException& e) {
        std::string message = toUtf8(e.what());
        EXPECT_EQ(message.rfind("Ошибка парсинга  (", 0), 0u) << message;
        EXPECT_NE(message.find("no gate performs requests"), std::string::npos) << message;
    }
}

TEST_F(HelperClassesInScripts, CaptchaComposedByAScript) {
    EnsureGuiApplication();
    QImage captcha(120, 40, QImage::Format_RGB32);
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 40; ++y)
            captcha.setPixel(x, y, qRgb(x, 0, 0));
    TImageProccess img(captcha);
    eval.AddObject("Img", &img);
    run("Img.SetSize(100, 40); Img.CopyRect(0, 0, Rect(10, 0, 60, 40)); Img.CopyRect(50, 0, Bounds(0, 0, 5, 40)); "
        "Img.TextOut(60, 10, 'ok')");
    QImage result = img.ResultBitmap();
    ASSERT_EQ(result.size(), QSize(100, 40));
    EXPECT_EQ(result.pixel(0, 5), captcha.pixel(10, 5));
    EXPECT_EQ(result.pixel(49, 39), captcha.pixel(59, 39));
    EXPECT_EQ(result.pixel(54, 0), captcha.pixel(4, 0));
    EXPECT_EQ(QColor(result.pixel(55, 0)), TImageProccess::ButtonFaceColor());
    EXPECT_EQ(QColor(result.pixel(99, 39)), TImageProccess::ButtonFaceColor());
    bool dark = false;
    for (int x = 60; x < 100; ++x)
        for (int y = 10; y < 40; ++y)
            dark = dark || qGray(result.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);
    EXPECT_THROW(run("Img.CopyRect(0, 0, Point(1, 2))"), EEvalException);
}
