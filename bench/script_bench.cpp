// The interpreter's cost where gates feel it: one typical parameter (first run with parsing, then cached)
// beside the same work done in C++, and a tight loop beside the same loop in Lua 5.4.

#include "core/proplist.h"
#include "core/text_utils.h"
#include "script/evaluator.h"
#include "script/post_data.h"
#include "script/text_object.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace {

// A 100 KB page with the token near its end, as an operator's send form tends to be.
std::string page() {
    std::string html = "<html><head><title>Send SMS</title></head><body>\n";
    while (html.size() < 100 * 1024)
        html += "<div class=\"row\"><span>Some operator text, news and links</span><a href=\"/x\">more</a></div>\n";
    html += "<form action=\"/send\"><input type=\"hidden\" name=\"token\" value=\"f3a9c2d1e8b7\"></form></body></html>";
    return html;
}

const char* kGateParameter = "eval(begin\n"
                             "  PostData.Clear;\n"
                             "  token := StrBetween(Html.Text, 'name=\"token\" value=\"', '\"');\n"
                             "  PostData.Add('phone', SMS['Phone']);\n"
                             "  PostData.Add('text', SMS['Text']);\n"
                             "  PostData.Add('token', token);\n"
                             "  Result := 'http://sms.example.ru/send.php?token=' + token + '&phone=' + SMS['Phone'];\n"
                             "end)";

// The same with the page's own search method, which reads the page in place instead of copying its text.
const char* kGateParameterMethod =
    "eval(begin\n"
    "  PostData.Clear;\n"
    "  token := Html.StrBetween('name=\"token\" value=\"', '\"');\n"
    "  PostData.Add('phone', SMS['Phone']);\n"
    "  PostData.Add('text', SMS['Text']);\n"
    "  PostData.Add('token', token);\n"
    "  Result := 'http://sms.example.ru/send.php?token=' + token + '&phone=' + SMS['Phone'];\n"
    "end)";

struct Gate {
    Gate() : postData(false, "windows-1251") {
        html.SetText(page());
        sms.SetValue("Phone", Variant("79001234567"));
        sms.SetValue("Text", Variant("Hello from the benchmark"));
        evaluator = std::make_unique<TEvalutor>();
        evaluator->AddObject("Html", &html);
        evaluator->AddObject("SMS", &sms);
        evaluator->AddObject("PostData", &postData);
    }
    TText html;
    TSMS sms;
    TPostData postData;
    std::unique_ptr<TEvalutor> evaluator;
};

void BM_GateParameterCached(benchmark::State& state) {
    Gate gate;
    for (auto _ : state)
        benchmark::DoNotOptimize(gate.evaluator->Evaluate(kGateParameter));
}
BENCHMARK(BM_GateParameterCached)->Unit(benchmark::kMicrosecond);

void BM_GateParameterMethodCached(benchmark::State& state) {
    Gate gate;
    for (auto _ : state)
        benchmark::DoNotOptimize(gate.evaluator->Evaluate(kGateParameterMethod));
}
BENCHMARK(BM_GateParameterMethodCached)->Unit(benchmark::kMicrosecond);

// Every run a text not seen before, so each one is parsed. (glibc returns the freed 100 KB page copies of
// the cached runs to the system each time, which the parses' allocations happen to prevent here; with
// GLIBC_TUNABLES=glibc.malloc.trim_threshold=100000000 the cached run is the faster one.)
void BM_GateParameterFirstRun(benchmark::State& state) {
    Gate gate;
    std::string base = kGateParameter;
    uint64_t n = 0;
    for (auto _ : state) {
        std::string text = "eval({" + std::to_string(++n) + "}" + base.substr(5);
        benchmark::DoNotOptimize(gate.evaluator->Evaluate(text));
    }
}
BENCHMARK(BM_GateParameterFirstRun)->Unit(benchmark::kMicrosecond);

// The baseline: the same work written in C++.
void BM_GateParameterNative(benchmark::State& state) {
    Gate gate;
    for (auto _ : state) {
        gate.postData.Clear();
        std::string token = StrBetween(gate.html.Text(), "name=\"token\" value=\"", "\"");
        gate.postData.Add("phone", gate.sms.ValueNamed("Phone").asString());
        gate.postData.Add("text", gate.sms.ValueNamed("Text").asString());
        gate.postData.Add("token", token);
        std::string url =
            "http://sms.example.ru/send.php?token=" + token + "&phone=" + gate.sms.ValueNamed("Phone").asString();
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_GateParameterNative)->Unit(benchmark::kMicrosecond);

// Member calls on the gate's objects, which look their entries up by the object's class.
void BM_MemberCalls(benchmark::State& state) {
    Gate gate;
    const char* script = "eval(var i, n: Integer; begin for i := 1 to 10000 do "
                         "n := n + Length(SMS['Phone']) + Html.Pos('<html>'); Result := n end)";
    for (auto _ : state)
        benchmark::DoNotOptimize(gate.evaluator->Evaluate(script));
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_MemberCalls)->Unit(benchmark::kMillisecond);

// One million rounds of integer arithmetic and text building; both languages run the same loop.
const char* kLoop = "eval(var i, n: Integer; s: string;\n"
                    "begin\n"
                    "  n := 0; s := '';\n"
                    "  for i := 1 to 1000000 do begin\n"
                    "    n := (n * 31 + i) mod 1000003;\n"
                    "    s := s + 'ab';\n"
                    "    if Length(s) > 100 then s := '';\n"
                    "  end;\n"
                    "  Result := n + Length(s);\n"
                    "end)";

const char* kLuaLoop = "local n, s = 0, '' "
                       "local t0 = os.clock() "
                       "for i = 1, 1000000 do "
                       "  n = (n * 31 + i) % 1000003 "
                       "  s = s .. 'ab' "
                       "  if #s > 100 then s = '' end "
                       "end "
                       "io.write(os.clock() - t0, ' ', n + #s)";

void BM_LoopScript(benchmark::State& state) {
    TEvalutor evaluator;
    int64_t value = 0;
    for (auto _ : state)
        value = evaluator.Evaluate(kLoop).asInt64();
    state.counters["value"] = static_cast<double>(value);
}
BENCHMARK(BM_LoopScript)->Unit(benchmark::kMillisecond);

// Lua measures its own loop (os.clock), so starting the interpreter process is not counted.
void BM_LoopLua(benchmark::State& state) {
    std::string command = std::string("lua5.4 -e \"") + kLuaLoop + "\"";
    int64_t value = 0;
    for (auto _ : state) {
        FILE* p = popen(command.c_str(), "r");
        if (!p) {
            state.SkipWithError("cannot start lua5.4");
            return;
        }
        double seconds = 0;
        long long result = 0;
        int got = std::fscanf(p, "%lf %lld", &seconds, &result);
        int status = pclose(p);
        if (got != 2 || status != 0) {
            state.SkipWithError("lua5.4 did not run the loop");
            return;
        }
        value = result;
        state.SetIterationTime(seconds);
    }
    state.counters["value"] = static_cast<double>(value);
}
BENCHMARK(BM_LoopLua)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
