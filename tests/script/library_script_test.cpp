// The library as gate scripts use it: small scripts evaluated with the gate's variables.

#include "core/encoding.h"
#include "core/proplist.h"
#include "core/random.h"
#include "script/evaluator.h"
#include "support/temp_dir.h"
#include "text/translit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>

namespace {

class LibraryScript : public ::testing::Test {
protected:
    void SetUp() override {
        sms_.SetValue("Phone", Variant("79001234567"));
        sms_.SetValue("Text", Variant("hi"));
        ev_.AddObject("SMS", &sms_);
        ev_.AddObject("Stored", &stored_);
        ev_.AddObject("PostData", &other_);
    }
    // The script's value as text; a failure gives "!" and the evaluator's message.
    std::string run(const std::string& script) {
        try {
            return ev_.Evaluate("eval(" + script + ")").asString();
        } catch (const EEvalException& e) {
            return std::string("!") + e.what();
        }
    }
    Variant value(const std::string& script) { return ev_.Evaluate("eval(" + script + ")"); }

    TSMS sms_;
    TPropList stored_;
    TPropList other_;
    TEvalutor ev_;
};

// Sets the process's time zone for one test and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

} // namespace

TEST_F(LibraryScript, CasesFromGateScripts) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"SMS['Phone']", "79001234567"},
        {"SMS.ItemsNamed['phone']", "79001234567"},
        {"VarIsEmpty(SMS['Missing']) and VarIsEmpty(SMS.ItemsNamed['Missing'])", "True"},
        {"SMS.Count", "2"},
        {"SMS.Items[1]", "hi"},
        {"SMS.Exists('TEXT')", "True"},
        {"var s: string; s := 'abcdef'; Delete(s, 2, 3) + '/' + s", "aef/aef"},
        {"var s: string; s := 'abc'; Insert('xy', s, 2); s", "axybc"},
        {"LastPosEx('b', 'abcabc', 1) * 10 + LastPosEx('b', 'abcabc', 3)", "52"},
        {"SameStr('Abc', 'aBC')", "True"},
        {"Length(VarArrayCreate([1, 3], varInteger))", "3"},
        {"High(VarArrayCreate([1, 3], varInteger)) * 10 + Low(VarArrayCreate([1, 3], varInteger))", "31"},
        {"DateTimeToUnix(25569.5)", "43200"},
        {"UnixToDateTime(86400) = 25570", "True"},
        {"iff(0, 'a', 'b')", "b"},
        {"Length(123)", "3"},
        {"Format('%dx%d', [640, 480])", "640x480"},
        {"Format('%.2d%.2d', [3, 14])", "0314"},
        {"Format('%s=%s', ['a', SMS['Text']])", "a=hi"},
        {"FormatDateTime('dd.mm.yyyy hh:nn', StrToDateTime('24.12.2026 13:05'))", "24.12.2026 13:05"},
        {"Copy(StrBetween('<b>x=42;</b>', 'x=', ';'), 1, 1)", "4"},
        {"RegExp('id=42', 'id=(\\d+)', 1)", "42"},
        {"ExtractPhonePart(SMS['Phone'], '1.3.7', ppDef)", "900"},
        {"EncodeFormElem('a b&c')", "a b%26c"},
        {"Bounds(1, 2, 10, 20).Right", "11"},
        {"Rect(1, 2, 3, 4).BottomRight.Y", "4"},
        {"Point(5, 6).X", "5"},
        {"var r: TRect; r := Rect(0, 0, 1, 1); r.TopLeft := Point(7, 8); r.Left + r.Top", "15"},
        // Records are values: the assigned copy changes alone.
        {"var r, c: TRect; r := Rect(1, 2, 3, 4); c := r; c.Left := 9; r.Left * 10 + c.Left", "19"},
        {"var p, q: TPoint; p := Point(1, 2); q := p; q.X := 5; p.X", "1"},
        {"var a: Variant; a := VarArrayOf(['x', 'y']); VarArrayHighBound(a, 1)", "1"},
        {"VarType('x') = varString", "True"},
        {"VarToStr(VarAsType('12', varInteger) + 1)", "13"},
        {"Trim('  a  ') + '|'", "a|"},
        {"UpperCase('abc')", "ABC"},
        {"ReplaceStr('a-b-c', '-', '+')", "a+b+c"},
        {"OneHour * 24", "1"},
        {"Assigned(SMS)", "True"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
}

TEST_F(LibraryScript, InterpreterArraysResizeAndMove) {
    struct Case {
        const char* script;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"var a: array of Variant; SetLength(a, 3); a[2] := 5; Length(a) * 10 + a[2]", "35"},
        {"var a: Variant; a := [1, 2, 3]; DeleteFromArray(a, 1); IntToStr(High(a)) + ':' + IntToStr(a[1])", "1:3"},
        {"var a: Variant; a := [1, 2, 3]; InsertIntoArray(a, 0, 9); IntToStr(Length(a)) + ':' + IntToStr(a[0])", "4:9"},
        {"var s: string; s := 'abcdef'; SetLength(s, 2); s", "ab"},
        {"var a: array of Integer; SetLength(a, 2); a[1] + 1", "1"},
        {"Length([1, 2])", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.script), c.expected) << c.script;
}

TEST_F(LibraryScript, WritingAnObjectStoresAnObjectEntry) {
    EXPECT_EQ(run("Stored['Post'] := PostData; Assigned(Stored['post'])"), "True");
    EXPECT_TRUE(stored_.IsObjectNamed("Post"));
    Variant back = value("Stored['Post']");
    ASSERT_TRUE(back.isObject());
    EXPECT_EQ(back.rawObject(), &other_);
    EXPECT_EQ(run("Stored.ItemsNamed['Post'] := 5; Stored['Post']"), "5");
    EXPECT_FALSE(stored_.IsObjectNamed("Post"));
    EXPECT_EQ(run("Stored.Items[0] := SMS; Stored['Post'].Items[0]"), "79001234567");
    EXPECT_EQ(run("Stored.RemoveNamed('post'); Stored.Count"), "0");
}

TEST_F(LibraryScript, LibraryErrorsBecomeEvaluationErrors) {
    struct Case {
        const char* script;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"VarArrayCreate([0, 1, 2], varInteger)", "The size of bounds array must be even!"},
        {"Length(VarArrayCreate([0, 1, 0, 1], varVariant))", "Sorry, for one-dimensional arrays only"},
        {"StrToDateTime('x')", "'x' is not a valid date and time"},
        {"Format('%d', ['x'])", "Format '%d' invalid or incompatible with argument"},
        {"SMS.Items[5]", "List index out of bounds (5)"},
    };
    for (const auto& c : cases) {
        std::string got = run(c.script);
        EXPECT_EQ(got.rfind(std::string("!") + fromUtf8("Ошибка парсинга  ("), 0), 0u) << c.script << ": " << got;
        EXPECT_NE(got.find(c.message), std::string::npos) << c.script << ": " << got;
    }
}

TEST_F(LibraryScript, TimeZoneOfAZoneEastOfUtc) {
    ScopedTimeZone tz("MSK-3");
    EXPECT_EQ(run("TimeZone"), "+0300");
    EXPECT_EQ(run("TimeZoneBias"), "180");
    EXPECT_EQ(run("TimeZoneDaylight"), "False");
    EXPECT_EQ(run("FormatDateTime('hh:nn', AdjustTimeZone(StrToDateTime('01.01.2026 12:00'), 0, False))"), "09:00");
}

TEST_F(LibraryScript, DatesOfToday) {
    EXPECT_EQ(run("DateOf(Now) = Date"), "True");
    EXPECT_EQ(run("(Time >= 0) and (Time < 1)"), "True");
    EXPECT_EQ(value("Now").type(), varDate);
}

TEST_F(LibraryScript, RandomStringDrawsFromTheCharacters) {
    RandSeed(1);
    std::string s = run("RandomString(DigitCaps, 12)");
    ASSERT_EQ(s.size(), 12u);
    EXPECT_EQ(s.find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(LibraryScript, TranslitUsesTheTableSelectedLast) {
    TempDir dir;
    std::ofstream(dir / "t.ttb", std::ios::binary) << "[General]\nName=T\n[Table]\n%C6=Zh\n";
    TTranslit::LoadTables(dir.str(), (dir / "profile").string());
    ASSERT_TRUE(TTranslit::SelectTable(0));
    sms_.SetValue("Text", Variant(fromUtf8("Жук")));
    EXPECT_EQ(toUtf8(run("Translit(SMS['Text'])")), "Zhук");
    TTranslit::FreeTables();
}
