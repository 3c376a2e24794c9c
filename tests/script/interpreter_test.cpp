#include "core/encoding.h"
#include "core/proplist.h"
#include "script/evaluator.h"
#include "script/interpreter.h"
#include "script/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

// A class of the tests' own, so that nothing here replaces the library's entries.
class TTestObj : public TObject {
public:
    std::string name = "probe";
    std::vector<std::string> items{"a", "b", "c"};
    int calls = 0;
};
class TTestChild : public TTestObj {};

void registerTestVocabulary() {
    static bool done = false;
    if (done) return;
    done = true;
    TScriptRegistry& r = ScriptRegistry();
    r.AddClass<TTestObj>("Test", "TTestObj");
    r.AddClass<TTestChild>("Test", "TTestChild", "TTestObj");
    auto self = [](TObject* o) { return static_cast<TTestObj*>(o); };
    r.AddGet("TTestObj", "Name", varString,
             [self](TObject* o, std::span<Variant>, Variant& res) { res = self(o)->name; });
    r.AddSet("TTestObj", "Name", varString,
             [self](TObject* o, std::span<Variant> a, Variant&) { self(o)->name = a[0].asString(); });
    r.AddMethod("TTestObj", "Twice", {varString}, varString, [self](TObject* o, std::span<Variant> a, Variant& res) {
        ++self(o)->calls;
        res = a[0].asString() + a[0].asString();
    });
    r.AddMethod("TTestObj", "Calls", {}, varInteger,
                [self](TObject* o, std::span<Variant>, Variant& res) { res = self(o)->calls; });
    r.AddIndexedGet("TTestObj", "Items", {varInteger}, varString,
                    [self](TObject* o, std::span<Variant> a, Variant& res) {
                        res = self(o)->items.at(static_cast<size_t>(a[0].asInteger()));
                    });
    r.AddIndexedSet("TTestObj", "Items", {varInteger}, varString, [self](TObject* o, std::span<Variant> a, Variant&) {
        self(o)->items.at(static_cast<size_t>(a[0].asInteger())) = a[1].asString();
    });
    r.AddDefaultGet("TTestObj", {varAny}, varString,
                    [self](TObject* o, std::span<Variant> a, Variant& res) { res = "[" + a[0].asString() + "]"; });
    r.AddDefaultSet("TTestObj", {varAny}, varString, [self](TObject* o, std::span<Variant> a, Variant&) {
        self(o)->name = a[0].asString() + "=" + a[1].asString();
    });
    r.AddMethod("TTestChild", "Twice", {varString}, varString,
                [](TObject*, std::span<Variant> a, Variant& res) { res = "child:" + a[0].asString(); });
    r.AddFunction("Test", "TestSwap", {varVariant | varByRef, varVariant | varByRef}, varEmpty,
                  [](TObject*, std::span<Variant> a, Variant&) { std::swap(a[0], a[1]); });
    r.AddFunction("Test", "TestFail", {varString}, varEmpty,
                  [](TObject*, std::span<Variant> a, Variant&) { throw EScriptError(a[0].asString()); });
    r.AddFunction("Test", "TestThrowsAnything", {}, varEmpty, [](TObject*, std::span<Variant>, Variant&) { throw 42; });
    r.AddFunction("Test", "TestNull", {}, varVariant,
                  [](TObject*, std::span<Variant>, Variant& res) { res = Variant::Null(); });
    r.AddFunction("Test", "TestLen", {varString}, varInteger, [](TObject*, std::span<Variant> a, Variant& res) {
        res = static_cast<int32_t>(a[0].asString().size());
    });
    r.AddFunction("Test", "TestRepeat", {varString, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& res) {
                      std::string out;
                      for (int i = 0; i < a[1].asInteger(); ++i)
                          out += a[0].asString();
                      res = out;
                  });
    r.AddConst("Test", "TestConst", Variant(static_cast<int32_t>(42)));
    r.AddGet("TTestObj", "Self", varObject,
             [](TObject* o, std::span<Variant>, Variant& res) { res = Variant::Object(o); });
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerTestVocabulary();
        eval = std::make_unique<TEvalutor>();
        eval->AddObject("Obj", &obj);
        eval->AddObject("Child", &child);
    }
    Variant run(const std::string& script) { return eval->Evaluate("eval(" + script + ")"); }
    std::string text(const std::string& script) { return run(script).asString(); }
    std::string error(const std::string& script) {
        try {
            run(script);
        } catch (const EEvalException& e) {
            return e.what();
        }
        return "no error";
    }

    TTestObj obj;
    TTestChild child;
    std::unique_ptr<TEvalutor> eval;
};

struct Case {
    const char* script;
    const char* expected;
};

TEST_F(ScriptTest, LiteralsAndOperatorsFollowPascalRules) {
    const std::vector<Case> cases = {
        {"123", "123"},
        {"$FF", "255"},
        {"1.5", "1,5"},
        {"2.5e3", "2500"},
        {"'it''s'", "it's"},
        {"'a'#13#10'b'", "a\r\nb"},
        {"#$41#66", "AB"},
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"-2 * 3", "-6"},
        {"7 / 2", "3,5"},
        {"7 div 2", "3"},
        {"7 mod 3", "1"},
        {"-7 mod 3", "-1"},
        {"1 shl 4", "16"},
        {"256 shr 2", "64"},
        {"not True", "False"},
        {"not 5", "-6"},
        {"5 and 3", "1"},
        {"5 or 3", "7"},
        {"5 xor 3", "6"},
        {"1 < 2", "True"},
        {"(1 < 2) and (2 < 1)", "False"},
        {"'1' + 2", "3"},
        {"'1' + '2'", "12"},
        {"1/3", "0,333333333333333"},
        {"2147483647 + 1", "2147483648"},
        {"9223372036854775807 + 1", "9,22337203685478E18"},
        {"-9223372036854775807 - 2", "-9,22337203685478E18"},
        {"4294967296 * 4294967296", "1,84467440737096E19"},
        {"-4294967296 * 2147483647", "-9223372032559808512"},
        {"'b' > 'a'", "True"},
        {"'10' > 9", "True"},
        {"True = -1", "True"},
        {"3 in [1, 2..4]", "True"},
        {"TestConst + 1", "43"},
        {"TESTCONST", "42"},
        {"'abc'[2]", "b"},
        {"Integer('41') + 1", "42"},
        {"string(4) + '2'", "42"},
        {"Boolean(1)", "True"},
        {"Char(65) + Char('b')", "Ab"},
        {"Double('2,5') * 2", "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.script), c.expected) << c.script;
}

TEST_F(ScriptTest, StatementsAndResult) {
    const std::vector<Case> cases = {
        {"var i, s: Integer; begin s := 0; for i := 1 to 10 do s := s + i; Result := s end", "55"},
        {"var i: Integer; s: string; begin for i := 3 downto 1 do s := s + IntToStrX(i) end", "error"},
        {"begin Result := 1; Result := Result + 1; end", "2"},
        {"var i: Integer; begin i := 0; while i < 5 do i := i + 2; i end", "6"},
        {"var i: Integer; begin i := 0; repeat i := i + 1 until i >= 3; i end", "3"},
        {"var i, n: Integer; begin for i := 1 to 100 do begin if i > 4 then break; n := i end; n end", "4"},
        {"var i, n: Integer; begin n := 0; for i := 1 to 10 do begin if i mod 2 = 0 then continue; n := n + i end; n "
         "end",
         "25"},
        {"case 5 of 1: 'one'; 2..6: 'few'; else 'many' end", "few"},
        {"case 'b' of 'a': 1; 'b', 'c': 2 end", "2"},
        {"case 9 of 1: 'one' else 'other' end", "other"},
        {"if 1 > 2 then 'yes' else 'no'", "no"},
        {"begin Result := 'x'; exit; Result := 'y' end", "x"},
        {"var s: string; begin s := 5; s + '1' end", "51"},
        {"var i: Integer; begin i := '41'; i + 1 end", "42"},
        {"x := 2; x * x", "4"},
        {"var a: array[1..3] of Integer; begin a[1] := 5; a[3] := a[1] * 2; a[1] + a[2] + a[3] end", "15"},
        {"var s: string; begin s := 'abc'; s[2] := 'X'; s end", "aXc"},
        {"var i: Integer; begin i := 1; Inc(i); Inc(i, 5); Dec(i); i end", "6"},
        {"function Sq(x: Integer): Integer; begin Result := x * x end; begin Sq(Sq(3)) end", "81"},
        {"function F(n: Integer): Integer; begin if n <= 1 then F := 1 else F := n * F(n - 1) end; F(10)", "3628800"},
        {"procedure P(var s: string); begin s := s + '!' end; var t: string; begin t := 'hi'; P(t); t end", "hi!"},
        {"function One(x: Integer): Integer; begin Result := 1 end;"
         "procedure Two(var a, b: Variant); begin a := 'A'; b := 'B' end;"
         "var arr: array[0..2] of Variant; v: Variant; begin Two(arr[One(0)], v); arr[1] + v end",
         "AB"},
        {"var a, b: Variant; begin a := 1; b := 'two'; TestSwap(a, b); a + '/' + IntToStrX(b) end", "error"},
        {"var a, b: Variant; begin a := 'one'; b := 'two'; TestSwap(a, b); a + '/' + b end", "two/one"},
        {"try TestFail('boom'); 'not here' except 'caught' end", "caught"},
        {"var s: string; begin try s := 'a' finally s := s + 'b' end; s end", "ab"},
        {"{ comment } (* another *) 1 // trailing", "1"},
        {"program p; begin Result := 3 end.", "3"},
        {"const N = 4; N * 2", "8"},
        {"var i, n: Variant; begin n := 0; for i := 9223372036854775806 to 9223372036854775807 do n := n + 1; n end",
         "2"},
        {"var i, n: Integer; begin n := 0; for i := 5 to 1 do n := n + 1; n end", "0"},
        // A variable lent to a call is back afterwards, also when it is passed twice or the call fails.
        {"var s: string; begin s := 'abcdef'; TestLen(s) + TestLen(s + s) + Length(s) end", "24"},
        {"var s: string; begin s := 'xyz'; TestRepeat(s, TestLen(s)) + s end", "xyzxyzxyzxyz"},
        {"var s: string; begin s := 'boom'; try TestFail(s) except end; s end", "boom"},
        {"Result := 1; Inc(Result); 7", "2"},
        {"var a, b: Variant; begin a := 'x'; TestSwap(Result, a); 'last' end", "x"},
    };
    for (const auto& c : cases) {
        if (std::string(c.expected) == "error") {
            EXPECT_NE(error(c.script), "no error") << c.script;
            continue;
        }
        EXPECT_EQ(text(c.script), c.expected) << c.script;
    }
}

TEST_F(ScriptTest, ObjectsExposeRegisteredMembers) {
    EXPECT_EQ(text("Obj.Name"), "probe");
    EXPECT_EQ(text("Obj.Name := 'new'; obj.name"), "new");
    EXPECT_EQ(text("Obj.Twice('ab')"), "abab");
    EXPECT_EQ(text("Obj.Twice('x'); Obj.Calls"), "2");
    EXPECT_EQ(text("Obj.Items[1]"), "b");
    EXPECT_EQ(text("Obj.Items[2] := 'z'; Obj.Items[2]"), "z");
    EXPECT_EQ(text("Obj['Phone']"), "[Phone]");
    EXPECT_EQ(text("Obj['k'] := 'v'; Obj.Name"), "k=v");
    // A derived class's own member wins; the rest come from the base class.
    EXPECT_EQ(text("Child.Twice('q')"), "child:q");
    EXPECT_EQ(text("Child.Items[0]"), "a");
    // A property holding an object, indexed through that object's default property.
    EXPECT_EQ(text("Obj.Self['q']"), "[q]");
    EXPECT_EQ(text("Obj.Self['k'] := 'w'; Obj.Name"), "k=w");
    EXPECT_EQ(text("Obj = Obj"), "True");
    EXPECT_EQ(text("Obj <> nil"), "True");
}

TEST_F(ScriptTest, EvaluateRecognisesTheMarker) {
    EXPECT_TRUE(eval->Evaluate("").isEmpty());
    EXPECT_EQ(eval->Evaluate("   ").asString(), "   ");
    EXPECT_EQ(eval->Evaluate("EVAL(1+2)").asString(), "3");
    EXPECT_EQ(eval->Evaluate(" eval(1)").asString(), " eval(1)");
    EXPECT_EQ(eval->Evaluate("plain text").asString(), "plain text");
    EXPECT_TRUE(eval->Evaluate("eval(TestNull)").isEmpty());
    EXPECT_TRUE(eval->Evaluate("eval(").isEmpty());
    // The last character is taken for the closing parenthesis, whatever it is.
    EXPECT_EQ(eval->Evaluate("eval(1+23").asString(), "3");
    EXPECT_THROW(eval->Evaluate("eval(1+2"), EEvalException);
    EXPECT_EQ(eval->Evaluate("eval(obj.NAME)").asString(), "probe");
}

TEST_F(ScriptTest, ErrorsCarryDescriptionAndPosition) {
    const std::string prefix = fromUtf8("Ошибка парсинга  (");
    std::string e = error("1+");
    EXPECT_EQ(e.rfind(prefix, 0), 0u) << e;
    EXPECT_EQ(error("Nobody"), prefix + "Unknown identifier 'Nobody'): 1");
    EXPECT_EQ(error("1 + TestFail('bad input')"), prefix + "bad input): 5");
    EXPECT_EQ(error("'abc' + 1"), prefix + "Could not convert variant of type (String) into type (Double)): 7");
    EXPECT_EQ(error("1 div 0"), prefix + "Division by zero): 3");
    EXPECT_EQ(error("1e300 div 2"), prefix + "Could not convert variant of type (Double) into type (Int64)): 7");
    EXPECT_EQ(error("x := 1e300 * 1e300"), prefix + "Floating point overflow): 12");
    EXPECT_EQ(error("1e308 + 1e308"), prefix + "Floating point overflow): 7");
    EXPECT_EQ(error("Obj.Missing"), prefix + "Unknown member 'Missing' of TTestObj): 5");
    EXPECT_EQ(error("TestLen('a', 'b')"), prefix + "Too many actual parameters for 'TestLen'): 1");
    EXPECT_EQ(error("begin x := 1"), prefix + "'end' expected but end of script found): 13");
    EXPECT_EQ(error("if True then break"), prefix + "Break outside a loop): 14");
    EXPECT_EQ(error("Child.Nothing := 1"), prefix + "'Nothing' of TTestChild cannot be assigned to): 7");
    EXPECT_EQ(error("1; TestThrowsAnything"), prefix + "Unexpected failure in a library call): 4");
    // The evaluator keeps working after a failure.
    EXPECT_EQ(text("2+2"), "4");
}

TEST_F(ScriptTest, VariablesAreFoundInAnyCaseAndReplacedInPlace) {
    TTestObj other;
    other.name = "other";
    eval->AddObject("OBJ", &other);
    EXPECT_EQ(eval->Variables().Count(), 2);
    EXPECT_EQ(text("obj.Name"), "other");
}

TEST_F(ScriptTest, RunawayScriptsStop) {
    TScriptLimits limits;
    limits.maxSteps = 100000;
    eval->Program().SetLimits(limits);
    EXPECT_NE(error("while True do ;").find("too long"), std::string::npos);
    EXPECT_NE(error("repeat until False").find("too long"), std::string::npos);
    EXPECT_NE(error("function F(n: Integer): Integer; begin Result := F(n + 1) end; F(1)").find("nested too deeply"),
              std::string::npos);
    EXPECT_NE(error("var s: string; begin s := 'x'; while True do s := s + s end").find("Text too long"),
              std::string::npos);
    // A limit is no script error: try/except does not swallow it.
    EXPECT_NE(error("while True do try TestFail('x') except end").find("too long"), std::string::npos);
}

TEST_F(ScriptTest, CancelStopsARunningScript) {
    std::atomic<bool> cancel{false};
    eval->SetCancelFlag(&cancel);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });
    std::string e = error("while True do ;");
    t.join();
    EXPECT_NE(e.find("cancelled"), std::string::npos) << e;
}

TEST_F(ScriptTest, SameTextIsParsedOnce) {
    text("1 + 12345");
    size_t n = TScriptInterpreter::CachedPrograms();
    text("1 + 12345");
    EXPECT_EQ(TScriptInterpreter::CachedPrograms(), n);
}

TEST_F(ScriptTest, RandomInputNeverCrashes) {
    std::mt19937 rng(12345);
    const std::string alphabet = "begin end if then else while do for to case of var := + - * / ( ) [ ] , ; . ' # $ "
                                 "1 2 x y Obj Name Twice repeat until exit break not and or div mod 'a' 1.5 { } in";
    std::vector<std::string> words;
    for (size_t i = 0, j; i < alphabet.size(); i = j + 1) {
        j = alphabet.find(' ', i);
        if (j == std::string::npos) j = alphabet.size();
        words.push_back(alphabet.substr(i, j - i));
    }
    TScriptLimits limits;
    limits.maxSteps = 10000;
    eval->Program().SetLimits(limits);
    for (int n = 0; n < 3000; ++n) {
        std::string script;
        int len = static_cast<int>(rng() % 20);
        for (int k = 0; k < len; ++k) {
            if (rng() % 10 == 0)
                script += static_cast<char>(rng() % 256);
            else
                script += words[rng() % words.size()] + " ";
        }
        try {
            run(script);
        } catch (const EEvalException&) {
        }
    }
    // Valid scripts with a few characters changed reach deeper into the parser and the evaluator.
    const std::vector<std::string> seeds = {
        "var i, n: Integer; s: string; begin for i := 1 to 20 do begin n := n + i * 2; s := s + 'ab' end; "
        "Result := s + IntToStr(n) end",
        "function F(n: Integer): Integer; begin if n < 2 then Result := 1 else Result := n * F(n - 1) end; F(5)",
        "case Obj.Items[1] of 'a': 1; 'b'..'c': Obj.Twice('x') else Obj['k'] := 'v' end",
        "var a: array[0..3] of Variant; begin a[0] := [1, 2]; a[1] := Copy('abcdef', 2, 3); Result := a[1][2] end",
        "try repeat Obj.Name := Obj.Name + '.' until Length(Obj.Name) > 10 except Result := 'e' end",
    };
    const std::string bytes = "();[]:=.,'#$+-*/<>{}0123456789abcdefghijklmnopqrstuvwxyz \n";
    for (int n = 0; n < 3000; ++n) {
        std::string script = seeds[rng() % seeds.size()];
        for (int k = static_cast<int>(rng() % 4); k >= 0; --k) {
            size_t at = rng() % (script.size() + 1);
            switch (rng() % 3) {
            case 0:
                script.insert(at, 1, bytes[rng() % bytes.size()]);
                break;
            case 1:
                if (at < script.size()) script.erase(at, 1);
                break;
            default:
                if (at < script.size()) script[at] = bytes[rng() % bytes.size()];
                break;
            }
        }
        try {
            run(script);
        } catch (const EEvalException&) {
        }
    }
    EXPECT_NE(error(std::string(2 << 20, ' ') + "1").find("Script too long"), std::string::npos);
    std::string deep(5000, '(');
    EXPECT_NE(error(deep + "1" + std::string(5000, ')')).find("nested too deeply"), std::string::npos);
}

TEST_F(ScriptTest, EveryKindOfNestingStopsWithAnError) {
    auto repeated = [](std::string_view piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += piece;
        return out;
    };
    for (const std::string& script :
         {repeated("-", 50000) + "1", repeated("not ", 50000) + "1",
          repeated("begin ", 50000) + repeated("end ", 50000), repeated("if True then ", 50000) + "1",
          repeated("F(", 50000) + "1" + repeated(")", 50000), repeated("[", 50000) + "1" + repeated("]", 50000)})
        EXPECT_NE(error(script).find("nested too deeply"), std::string::npos) << script.substr(0, 20);
    // Chains are built in loops but make trees as deep as they are long.
    for (const std::string& script :
         {"1" + repeated("+1", 100000), "1" + repeated("=1", 100000), "a" + repeated(".b", 100000),
          "HTTP" + repeated(".Headers", 100000), "SMS" + repeated("[1]", 100000)})
        EXPECT_NE(error(script).find("Expression too long"), std::string::npos) << script.substr(0, 20);
    EXPECT_EQ(run("1" + repeated("+1", 400)).asInt64(), 401);
}

} // namespace
