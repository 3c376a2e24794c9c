#include "script/interpreter.h"
#include "script/registry.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class TBase : public TObject {};
class TMiddle : public TBase {};
class TLeaf : public TMiddle {};
class TOther : public TObject {};

void named(TScriptRegistry& r, const char* cls, const char* member, const char* answer) {
    r.AddGet(cls, member, varString, [answer](TObject*, std::span<Variant>, Variant& res) { res = answer; });
}

std::string answer(const TScriptRegistry& r, const TObject& obj, const char* member) {
    const TScriptEntry* e = r.FindMember(&obj, member, TScriptEntryKind::Get);
    if (!e) return "none";
    Variant res;
    e->call(const_cast<TObject*>(&obj), {}, res);
    return res.asString();
}

TEST(ScriptRegistry, MembersApplyToDerivedClassesAndTheDeepestWins) {
    TScriptRegistry r;
    r.AddClass<TBase>("Test", "TBase");
    r.AddClass<TMiddle>("Test", "TMiddle", "TBase");
    named(r, "TBase", "Who", "base");
    named(r, "TBase", "Only", "base only");
    named(r, "TMiddle", "Who", "middle");
    TBase base;
    TMiddle middle;
    TLeaf leaf;
    TOther other;
    EXPECT_EQ(answer(r, base, "who"), "base");
    EXPECT_EQ(answer(r, middle, "WHO"), "middle");
    EXPECT_EQ(answer(r, leaf, "Who"), "middle");
    EXPECT_EQ(answer(r, leaf, "Only"), "base only");
    EXPECT_EQ(answer(r, other, "Who"), "none");
    EXPECT_EQ(r.FindClassOf(&leaf)->Name(), "TMiddle");
    EXPECT_EQ(r.FindClassOf(&other), nullptr);
}

TEST(ScriptRegistry, RegisteringAgainReplacesOrReuses) {
    TScriptRegistry r;
    TScriptClass& first = r.AddClass<TBase>("Test", "TBase");
    EXPECT_EQ(&r.AddClass<TBase>("Other", "tbase"), &first);
    named(r, "TBase", "Who", "one");
    named(r, "TBase", "Who", "two");
    TBase base;
    EXPECT_EQ(answer(r, base, "Who"), "two");
    uint64_t generation = r.Generation();
    r.AddConst("Test", "Answer", Variant(static_cast<int32_t>(42)));
    EXPECT_GT(r.Generation(), generation);
    EXPECT_EQ(r.FindConst("ANSWER")->value.asInteger(), 42);
    EXPECT_EQ(r.FindFunction("Answer"), nullptr);
}

TEST(ScriptRegistry, MistakesAreReported) {
    TScriptRegistry r;
    EXPECT_THROW(named(r, "TNobody", "Who", "x"), EScriptError);
    EXPECT_THROW(r.AddClass<TMiddle>("Test", "TMiddle", "TMissingParent"), EScriptError);
    // Only a running script can take objects.
    EXPECT_THROW(NewScriptObject(std::make_unique<TOther>()), EScriptError);
}

TEST(ScriptRegistry, ObjectsMadeForAScriptLiveWithTheProgram) {
    TScriptRegistry r;
    r.AddClass<TOther>("Test", "TOther");
    named(r, "TOther", "Kind", "made");
    r.AddFunction("Test", "Make", {}, varObject, [](TObject*, std::span<Variant>, Variant& res) {
        res = NewScriptObject(std::make_unique<TOther>());
    });
    TScriptInterpreter program(r);
    program.SetSource("var o: Variant; begin o := Make; Result := o.Kind + '/' + Make.Kind end");
    program.Run();
    EXPECT_EQ(program.Result().asString(), "made/made");
}

TEST(ScriptRegistry, ProgramsRunOnSeveralThreadsAtOnce) {
    TScriptRegistry r;
    r.AddFunction("Test", "Twice", {varInteger}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& res) { res = a[0].asInteger() * 2; });
    auto work = [&r](int seed, std::string* out) {
        TScriptInterpreter program(r);
        for (int i = 0; i < 200; ++i) {
            program.SetSource("var i, n: Integer; begin n := " + std::to_string(seed) +
                              "; for i := 1 to 100 do n := (n + Twice(i)) mod 1000; Result := n end");
            program.Run();
        }
        *out = program.Result().asString();
    };
    std::string a, b;
    std::thread t1(work, 1, &a), t2(work, 2, &b);
    t1.join();
    t2.join();
    EXPECT_EQ(a, "101");
    EXPECT_EQ(b, "102");
}

} // namespace
