#include "script/evaluator.h"
#include "script/interpreter.h"
#include "script/registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

// The expected values come from Free Pascal's Variants unit under Russian regional settings
// (oracle/variant_oracle.pas writes data/variant_oracle.txt), so the tests do not need fpc.

namespace {

struct OracleCase {
    std::string script;
    std::string type; // a type code or "error"
    std::string value;
};

std::vector<OracleCase> loadOracle() {
    std::ifstream in(std::string(ZEL_TEST_DATA_DIR) + "/script/data/variant_oracle.txt", std::ios::binary);
    std::vector<OracleCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        cases.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return cases;
}

// Where our scripts deliberately part from fpc. fpc lets an empty operand swallow arithmetic and logic
// (E + 1 is empty) and sorts it before every value (E = '' is false); here empty reads as '', 0 or False, as
// Delphi's arithmetic has it, so that SMS['Missing'] = '' holds (EmptyCountsAsZeroOrEmptyText guards these
// rules). fpc's word size for shifts of a text by a boolean is an accident of its implementation. Spaces
// around a number in a text are accepted here, as Delphi's fallback to the system's conversion accepts them.
bool knownDifference(const OracleCase& c) {
    static const std::set<std::string> cases = {"'1' shl True", "True shr '1'", "True shr '2'",
                                                "' 12 ' + 0",   "' 12 ' div 1", "' 12 ' = 12"};
    if (cases.count(c.script)) return true;
    static const std::regex emptyOperand(R"(^(E [^ ]+ .*|.* [^ ]+ E|not E|-E)$)");
    // Empty against empty or null compares as fpc does.
    static const std::regex emptyOrNullOnly(R"(^(E|Null) (=|<>|<|>|<=|>=) (E|Null)$)");
    return std::regex_match(c.script, emptyOperand) && !std::regex_match(c.script, emptyOrNullOnly);
}

// Type codes compared by family: the platform keeps small integers in the smallest integer type.
std::string family(const std::string& type) {
    static const std::set<std::string> ordinal = {"2", "3", "16", "17", "18", "19", "20"};
    static const std::set<std::string> floating = {"4", "5", "6"};
    if (ordinal.count(type)) return "integer";
    if (floating.count(type)) return "real";
    return type;
}

// Library functions the table uses that are not registered (yet) make their cases skip.
bool usesUnknownFunction(const std::string& script) {
    static const std::regex call(R"(([A-Za-z_][A-Za-z0-9_]*)\()");
    for (std::sregex_iterator it(script.begin(), script.end(), call), end; it != end; ++it)
        if (!ScriptRegistry().FindFunction((*it)[1].str())) return true;
    return false;
}

TEST(VariantOracle, ScriptsGiveTheValuesFreePascalGives) {
    EnsureScriptLibraryRegistered();
    std::vector<OracleCase> cases = loadOracle();
    ASSERT_GT(cases.size(), 3000u);
    TScriptInterpreter program(ScriptRegistry());
    int checked = 0, failures = 0;
    for (const auto& c : cases) {
        if (usesUnknownFunction(c.script) || knownDifference(c)) continue;
        bool statement = c.script.rfind("var ", 0) == 0 || c.script.rfind("case ", 0) == 0;
        program.SetSource(statement ? c.script : "var E: Variant; begin Result := " + c.script + " end");
        std::string gotType, gotValue;
        try {
            program.Run();
            gotType = std::to_string(program.Result().type());
            gotValue = program.Result().isNull() ? "" : program.Result().asString();
        } catch (const EScriptRunError& e) {
            gotType = "error";
            gotValue = e.what();
        }
        ++checked;
        bool typeMatters = c.type == "error" || c.script.find('(') == std::string::npos;
        bool ok = (c.type == "error") ? gotType == "error"
                                      : gotType != "error" && gotValue == c.value &&
                                            (!typeMatters || family(gotType) == family(c.type));
        if (!ok && ++failures <= 40)
            ADD_FAILURE() << c.script << " | fpc: " << c.type << " " << c.value << " | ours: " << gotType << " "
                          << gotValue;
    }
    EXPECT_EQ(failures, 0) << "of " << checked;
}

} // namespace

namespace {

TEST(VariantOracle, EmptyCountsAsZeroOrEmptyText) {
    EnsureScriptLibraryRegistered();
    TScriptInterpreter program(ScriptRegistry());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"E + 1", "1"},     {"1 - E", "1"},      {"E * 5", "0"},      {"E + 'abc'", "abc"},    {"'abc' + E", "abc"},
        {"E + 2.5", "2,5"}, {"E + E", ""},       {"-E", "0"},         {"E and True", "False"}, {"E or 4", "4"},
        {"E = ''", "True"}, {"'' = E", "True"},  {"E = 0", "True"},   {"E = False", "True"},   {"E < 1", "True"},
        {"E > -7", "True"}, {"E < 'a'", "True"}, {"E = nil", "True"}, {"E = 'x'", "False"},    {"E < Null", "True"},
    };
    for (const auto& [script, expected] : cases) {
        program.SetSource("var E: Variant; begin Result := " + script + " end");
        program.Run();
        EXPECT_EQ(program.Result().asString(), expected) << script;
    }
}

} // namespace
