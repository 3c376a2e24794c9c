// A complete send through the HTTP gate's stages against the local operator site (form page, captcha,
// post, the redirect after it: four requests), beside the same four requests made by the curl
// command-line tool in one run. The gate's own work (database reads, expressions, decoding, the
// captcha's decoding and cleaning) should be small beside the network's; the ratio is printed at the end.

#include "core/encoding.h"
#include "core/mime_utils.h"
#include "gates/http_gate.h"

#include "support/gui_app.h"
#include "support/operator_site.h"
#include "support/test_profile.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStringList>

#include <iostream>
#include <map>
#include <memory>

namespace {

struct Environment {
    TestProfile profile;
    OperatorSite site{TestHttpServerOptions{std::chrono::minutes(30), {}, {}}};
    Environment() {
        EnsureGuiApplication();
        if (!site.ImportGates()) throw std::runtime_error("cannot import the operator gates");
    }
};

Environment& env() {
    static Environment e;
    return e;
}

void BM_GateSendFourRequests(benchmark::State& state) {
    Environment& e = env();
    TSMS sms;
    sms.SetValue("Phone", Variant("79161234567"));
    sms.SetValue("Text", Variant(fromUtf8("Привет, мир")));
    for (auto _ : state) {
        THTTPGate gate("OpForm", OperatorSite::Direct(), 5000);
        gate.SetMessage(&sms);
        bool ok = gate.Init();
        std::unique_ptr<TPicture> picture = gate.LoadCaptcha();
        gate.SetCode(OperatorSite::CaptchaCode);
        ok = ok && picture && gate.SendMessage();
        if (!ok) {
            state.SkipWithError(("send failed: " + toUtf8(gate.GetErrorText())).c_str());
            break;
        }
        benchmark::DoNotOptimize(picture);
    }
    state.counters["requests"] = 4;
    (void)e;
}

void BM_CurlFourRequests(benchmark::State& state) {
    // One curl run with one part per request; the later parts carry the session cookie and the form page
    // as Referer, as the gate's requests do. Every part goes direct, like the gate, whatever proxy the
    // environment names.
    const QString b = QString::fromStdString(env().site.base());
    const QStringList later = {
        "--next", "-s", "--noproxy", "*", "-o", "/dev/null", "-b", OperatorSite::SessionCookie, "-e", b + "/form"};
    QStringList args = {"-s", "--noproxy", "*", "--http1.1", "-o", "/dev/null", b + "/form"};
    args << later << b + "/captcha.png";
    args << later << "-L"
         << "--data-binary"
         << QString("token=%1&phone=79161234567&text=%CF%F0%E8%E2%E5%F2&code=%2")
                .arg(OperatorSite::Token, OperatorSite::CaptchaCode)
         << b + "/send";
    const size_t before = env().site.requests("/done").size();
    if (QProcess::execute("curl", args) != 0 || env().site.requests("/done").size() != before + 1) {
        state.SkipWithError("curl did not complete the four requests");
        return;
    }
    for (auto _ : state) {
        if (QProcess::execute("curl", args) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.counters["requests"] = 4;
}

// Keeps the real time of each run to print the ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred)
                times[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

BENCHMARK(BM_GateSendFourRequests)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CurlFourRequests)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto gate = reporter.times.find("BM_GateSendFourRequests");
    const auto curl = reporter.times.find("BM_CurlFourRequests");
    if (gate != reporter.times.end() && curl != reporter.times.end() && curl->second > 0)
        std::cout << "gate send / curl: " << gate->second / curl->second << "\n";
    benchmark::Shutdown();
    return 0;
}
