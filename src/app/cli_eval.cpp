// zelnoria-cli eval: the gate author's bench for one parameter value. Runs it the way the HTTP gate does,
// with an SMS record and a page text, and prints the value or a readable error.

#include "app/cli_command.h"
#include "core/encoding.h"
#include "core/proplist.h"
#include "script/evaluator.h"
#include "script/http_client.h"
#include "script/post_data.h"
#include "script/text_object.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

const char* kUsage = "eval [--html FILE] [--var NAME=VALUE]... VALUE";

int usage(const std::string& problem) {
    std::cerr << "zelnoria-cli eval: " << problem << "\nusage: zelnoria-cli " << kUsage << "\n";
    return 2;
}

// The value as the gate would hand it on, for the terminal.
std::string shown(const Variant& v) {
    if (v.isObject()) {
        auto* p = dynamic_cast<TPersistent*>(v.rawObject());
        return v.rawObject() ? std::string("(object ") + (p ? p->ClassName() : "") + ")" : "nil";
    }
    if (const VarArrayData* d = v.arrayData()) {
        std::string out = "[";
        for (size_t i = 0; i < d->items.size(); ++i)
            out += (i ? ", " : "") + shown(d->items[i]);
        return out + "]";
    }
    if (v.isNull()) return "";
    return v.asString();
}

constexpr size_t kShownLine = 100;

// "line:column" of a 1-based offset in the script, the script's line and a caret under the column.
std::string whereInScript(const std::string& script, int position) {
    if (position < 1 || static_cast<size_t>(position) > script.size() + 1) return {};
    size_t offset = static_cast<size_t>(position - 1);
    size_t lineStart = 0;
    if (offset > 0)
        if (size_t nl = script.rfind('\n', offset - 1); nl != std::string::npos) lineStart = nl + 1;
    size_t lineEnd = script.find('\n', offset);
    if (lineEnd == std::string::npos) lineEnd = script.size();
    int line = 1 + static_cast<int>(std::count(script.begin(), script.begin() + static_cast<long>(lineStart), '\n'));
    size_t column = offset - lineStart + 1;
    std::string text = script.substr(lineStart, lineEnd - lineStart);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // Gate values are often one long line: show the stretch around the column.
    size_t caretAt = column - 1;
    if (text.size() > kShownLine) {
        size_t from = caretAt > kShownLine / 2 ? caretAt - kShownLine / 2 : 0;
        size_t to = std::min(text.size(), from + kShownLine);
        std::string cut = (from > 0 ? "..." : "") + text.substr(from, to - from) + (to < text.size() ? "..." : "");
        caretAt = caretAt - from + (from > 0 ? 3 : 0);
        text = std::move(cut);
    }
    std::string caret;
    for (size_t i = 0; i < caretAt && i < text.size(); ++i)
        caret += text[i] == '\t' ? '\t' : ' ';
    std::ostringstream out;
    out << "at line " << line << ", column " << column << " of the script:\n  " << toUtf8(text) << "\n  " << caret
        << "^\n";
    return out.str();
}

int help() {
    std::cout << "usage: zelnoria-cli " << kUsage
              << "\n\n"
                 "Evaluates VALUE as a gate does: text starting with eval( runs the script between it and the\n"
                 "last character, any other text is printed as it is. Quote VALUE for the shell.\n\n"
                 "  --html FILE        the page the script sees as Html (read byte for byte)\n"
                 "  --var NAME=VALUE   a field of the SMS record (Phone, Text, ...); repeat as needed\n\n"
                 "The script also sees empty Stored, GateInfo and Cookies lists, PostData and HTTP. Fields it adds\n"
                 "to PostData are shown on standard error. Errors show the evaluator's message and the place in\n"
                 "the script; the exit code is 1 for a failed script and 2 for a bad command line.\n";
    return 0;
}

int runEval(const std::vector<std::string>& args) {
    std::string htmlFile;
    bool haveHtml = false;
    std::vector<std::pair<std::string, std::string>> vars;
    std::vector<std::string> values;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") return help();
        if (a == "--html") {
            if (++i >= args.size()) return usage("--html needs a file");
            htmlFile = args[i];
            haveHtml = true;
        } else if (a == "--var") {
            if (++i >= args.size()) return usage("--var needs NAME=VALUE");
            size_t eq = args[i].find('=');
            if (eq == std::string::npos || eq == 0) return usage("--var needs NAME=VALUE, got '" + args[i] + "'");
            vars.push_back({fromUtf8(args[i].substr(0, eq)), fromUtf8(args[i].substr(eq + 1))});
        } else if (a == "--") {
            values.insert(values.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
            return usage("unknown option '" + a + "'");
        } else {
            values.push_back(a);
        }
    }
    if (values.size() != 1) return usage(values.empty() ? "no VALUE given" : "give exactly one VALUE (quote it)");

    TText html;
    if (haveHtml) {
        std::ifstream in(htmlFile, std::ios::binary);
        if (!in) {
            std::cerr << "zelnoria-cli eval: cannot read the page file '" << htmlFile << "'\n";
            return 2;
        }
        std::ostringstream content;
        content << in.rdbuf();
        // The page is taken byte for byte, as the gate's page text would hold it.
        html.SetText(content.str());
    }
    TSMS sms;
    for (const auto& [name, value] : vars)
        sms.SetValue(name, Variant(value));
    TPropList stored, gateInfo, cookies;
    TPostData postData(false, "");
    THTTPClient http;

    const std::string value = fromUtf8(values[0]);
    try {
        TEvalutor evaluator;
        evaluator.AddObject("Html", &html);
        evaluator.AddObject("SMS", &sms);
        evaluator.AddObject("Stored", &stored);
        evaluator.AddObject("GateInfo", &gateInfo);
        evaluator.AddObject("Cookies", &cookies);
        evaluator.AddObject("PostData", &postData);
        evaluator.AddObject("HTTP", &http);
        Variant result = evaluator.Evaluate(value);
        std::cout << toUtf8(shown(result)) << "\n";
        // Form fields the script added are what a gate author usually wants to see next.
        std::string body = postData.Text();
        if (!body.empty()) std::cerr << "PostData: " << toUtf8(body) << "\n";
        return 0;
    } catch (const EEvalException& e) {
        std::cerr << toUtf8(e.what()) << "\n";
        // The position counts in the script, which starts after "eval(".
        const std::string message = e.what();
        size_t colon = message.rfind("): ");
        if (colon != std::string::npos && value.size() >= 5) {
            int position = std::atoi(message.c_str() + colon + 3);
            std::cerr << whereInScript(value.substr(5, value.size() - 6), position);
        }
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "zelnoria-cli eval: " << toUtf8(e.what()) << "\n";
        return 1;
    }
}

const CliRegistrar registrar({"eval", kUsage,
                              "evaluate one gate parameter value (text or eval(...)) with an SMS record and a page",
                              runEval});

} // namespace
