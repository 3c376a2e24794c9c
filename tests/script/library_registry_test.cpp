// The library's entries called the way the interpreter calls them: by name from the registry, with the
// arguments as variants.

#include "core/encoding.h"
#include "core/proplist.h"
#include "core/stream.h"
#include "script/evaluator.h"
#include "script/registry.h"
#include "support/temp_dir.h"
#include "text/translit.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

const TScriptRegistry& registry() {
    EnsureScriptLibraryRegistered();
    return ScriptRegistry();
}

Variant call(std::string_view name, std::vector<Variant> args) {
    const TScriptEntry* entry = registry().FindFunction(name);
    if (!entry) throw std::runtime_error("no function " + std::string(name));
    EXPECT_EQ(entry->ArgCount(), static_cast<int>(args.size())) << name;
    Variant result;
    entry->call(nullptr, args, result);
    return result;
}

// The call with its var arguments written back into args.
Variant callVar(std::string_view name, std::vector<Variant>& args) {
    Variant result;
    registry().FindFunction(name)->call(nullptr, args, result);
    return result;
}

std::string errorOf(std::string_view name, std::vector<Variant> args) {
    try {
        call(name, std::move(args));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

Variant scriptArray(std::vector<Variant> items, int32_t low = 0) {
    VarArrayData data;
    data.bounds.emplace_back(low, low + static_cast<int32_t>(items.size()) - 1);
    data.items = std::move(items);
    return Variant::ScriptArray(std::move(data));
}

Variant member(TObject* obj, std::string_view name, TScriptEntryKind kind, std::vector<Variant> args) {
    const TScriptEntry* entry = registry().FindMember(obj, name, kind);
    if (!entry) throw std::runtime_error("no member " + std::string(name));
    Variant result;
    entry->call(obj, args, result);
    return result;
}

} // namespace

TEST(LibraryRegistry, ConstantsHaveTheirValues) {
    struct Case {
        const char* name;
        Variant value;
    };
    const std::vector<Case> cases = {
        {"UpperHexCaps", Variant("0123456789ABCDEF")},
        {"DigitCaps", Variant("0123456789")},
        {"ppNumber", Variant(2)},
        {"mtAudio", Variant(2)},
        {"varString", Variant(256)},
        {"varByRef", Variant(16384)},
        {"varTypeMask", Variant(4095)},
        {"varArray", Variant(int32_t{varScriptArray})},
        {"URLFullSpecialChar", Variant(";/?:@=&#+")},
    };
    for (const auto& c : cases) {
        const TScriptEntry* e = registry().FindConst(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->value.type(), c.value.type()) << c.name;
        EXPECT_EQ(e->value.asString(), c.value.asString()) << c.name;
    }
    EXPECT_DOUBLE_EQ(registry().FindConst("OneMinute")->value.asDouble(), 1.0 / 1440);
    EXPECT_EQ(registry().FindConst("NonAsciiChar")->value.asString().size(), 161u);
    EXPECT_EQ(registry().FindConst("URLSpecialChar")->value.asString().size(), 174u);
}

TEST(LibraryRegistry, DeleteAndInsertWriteBack) {
    std::vector<Variant> del = {Variant("abcdef"), Variant(2), Variant(3)};
    EXPECT_EQ(callVar("Delete", del).asString(), "aef");
    EXPECT_EQ(del[0].asString(), "aef");
    std::vector<Variant> ins = {Variant("xy"), Variant("abc"), Variant(2)};
    EXPECT_EQ(callVar("Insert", ins).asString(), "axybc");
    EXPECT_EQ(ins[1].asString(), "axybc");
}

TEST(LibraryRegistry, TextFunctionEdgeCases) {
    EXPECT_EQ(call("LastPosEx", {Variant("b"), Variant("abcabc"), Variant(1)}).asInteger(), 5);
    EXPECT_EQ(call("LastPosEx", {Variant("b"), Variant("abcabc"), Variant(3)}).asInteger(), 2);
    EXPECT_TRUE(call("SameStr", {Variant("Abc"), Variant("aBC")}).asBoolean());
    EXPECT_FALSE(call("SameStr", {Variant(fromUtf8("Жук")), Variant(fromUtf8("жук"))}).asBoolean());
    EXPECT_EQ(call("iff", {Variant(0), Variant("a"), Variant("b")}).asString(), "b");
    EXPECT_EQ(call("iff", {Variant("True"), Variant("a"), Variant("b")}).asString(), "a");
    EXPECT_EQ(call("Length", {Variant(123)}).asInteger(), 3);
    EXPECT_EQ(call("Length", {scriptArray({Variant(1), Variant(2)})}).asInteger(), 2);
    EXPECT_EQ(toUtf8(call("UpperCase", {Variant(fromUtf8("абв abc"))}).asString()), "АБВ ABC");
    EXPECT_EQ(call("Format", {Variant("%dx%d"), scriptArray({Variant(640), Variant(480)})}).asString(), "640x480");
    EXPECT_EQ(call("Format", {Variant("%.2d%.2d"), scriptArray({Variant(3), Variant(14)})}).asString(), "0314");
    EXPECT_EQ(call("ExtractPhonePart", {Variant("70001234567"), Variant("1.3.7"), Variant(1)}).asString(), "000");
    EXPECT_EQ(call("ReplaceStr", {Variant("a.b.c"), Variant("."), Variant("::")}).asString(), "a::b::c");
}

TEST(LibraryRegistry, AssignedIsTrueOnlyForObjects) {
    TPropList list;
    EXPECT_TRUE(call("Assigned", {Variant::Object(&list)}).asBoolean());
    EXPECT_FALSE(call("Assigned", {Variant::Object(nullptr)}).asBoolean());
    EXPECT_FALSE(call("Assigned", {Variant("x")}).asBoolean());
    EXPECT_FALSE(call("Assigned", {Variant()}).asBoolean());
}

TEST(LibraryRegistry, VariantArraysHaveBoundsAndLength) {
    Variant arr = call("VarArrayCreate", {scriptArray({Variant(1), Variant(3)}), Variant(int32_t{varInteger})});
    EXPECT_TRUE(arr.isArray());
    EXPECT_EQ(call("Length", {arr}).asInteger(), 3);
    EXPECT_EQ(call("High", {arr}).asInteger(), 3);
    EXPECT_EQ(call("Low", {arr}).asInteger(), 1);
    EXPECT_EQ(call("VarArrayDimCount", {arr}).asInteger(), 1);
    EXPECT_TRUE(call("VarIsArray", {arr}).asBoolean());
    EXPECT_EQ(arr.arrayData()->items[0].type(), varInteger);

    Variant two = call("VarArrayCreate", {scriptArray({Variant(0), Variant(1), Variant(5), Variant(9)}), Variant(12)});
    EXPECT_EQ(call("VarArrayDimCount", {two}).asInteger(), 2);
    EXPECT_EQ(call("VarArrayLowBound", {two, Variant(2)}).asInteger(), 5);
    EXPECT_EQ(call("VarArrayHighBound", {two, Variant(2)}).asInteger(), 9);
    EXPECT_EQ(two.arrayData()->items.size(), 10u);
    for (const char* fn : {"Length", "High", "Low"})
        EXPECT_EQ(errorOf(fn, {two}), "Sorry, for one-dimensional arrays only");
    EXPECT_EQ(errorOf("VarArrayLowBound", {two, Variant(3)}), "Variant or safe array index out of bounds");
    EXPECT_EQ(errorOf("VarArrayLowBound", {Variant(1), Variant(1)}), "Variant is not an array");
}

TEST(LibraryRegistry, VarArrayCreateNeedsAnEvenNumberOfBounds) {
    EXPECT_EQ(errorOf("VarArrayCreate", {scriptArray({Variant(0), Variant(1), Variant(2)}), Variant(12)}),
              "The size of bounds array must be even!");
    EXPECT_NE(errorOf("VarArrayCreate", {scriptArray({Variant(0), Variant(2000000000)}), Variant(12)}), "no error");
}

TEST(LibraryRegistry, VarArrayOfCountsFromZero) {
    Variant arr = call("VarArrayOf", {scriptArray({Variant("a"), Variant(2), Variant(true)})});
    EXPECT_TRUE(arr.isArray());
    EXPECT_EQ(call("Low", {arr}).asInteger(), 0);
    EXPECT_EQ(call("High", {arr}).asInteger(), 2);
    EXPECT_EQ(arr.arrayData()->items[0].asString(), "a");
}

TEST(LibraryRegistry, SetLengthResizesArraysAndTexts) {
    std::vector<Variant> args = {scriptArray({Variant(1), Variant(2), Variant(3)}, 1), Variant(5)};
    callVar("SetLength", args);
    EXPECT_EQ(call("Low", {args[0]}).asInteger(), 1);
    EXPECT_EQ(call("High", {args[0]}).asInteger(), 5);
    EXPECT_TRUE(args[0].arrayData()->items[4].isEmpty());
    args[1] = Variant(1);
    callVar("SetLength", args);
    EXPECT_EQ(call("Length", {args[0]}).asInteger(), 1);

    std::vector<Variant> text = {Variant("abcdef"), Variant(2)};
    callVar("SetLength", text);
    EXPECT_EQ(text[0].asString(), "ab");

    VarArrayData grid;
    grid.bounds = {{0, 1}, {0, 1}};
    grid.items.resize(4);
    std::vector<Variant> multi = {Variant::ScriptArray(grid), Variant(2)};
    try {
        callVar("SetLength", multi);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Sorry. Dynamic arrays support is made for one-dimensional arrays only");
    }
}

TEST(LibraryRegistry, DeleteFromAndInsertIntoArrayMoveElements) {
    std::vector<Variant> args = {scriptArray({Variant("a"), Variant("b"), Variant("c")}), Variant(1)};
    callVar("DeleteFromArray", args);
    ASSERT_EQ(call("High", {args[0]}).asInteger(), 1);
    EXPECT_EQ(args[0].arrayData()->items[1].asString(), "c");

    std::vector<Variant> ins = {args[0], Variant(1), Variant("x")};
    callVar("InsertIntoArray", ins);
    ASSERT_EQ(call("High", {ins[0]}).asInteger(), 2);
    EXPECT_EQ(ins[0].arrayData()->items[1].asString(), "x");
    EXPECT_EQ(ins[0].arrayData()->items[2].asString(), "c");

    std::vector<Variant> bad = {ins[0], Variant(3)};
    EXPECT_THROW(callVar("DeleteFromArray", bad), std::exception);
    std::vector<Variant> badInsert = {ins[0], Variant(-1), Variant(1)};
    EXPECT_THROW(callVar("InsertIntoArray", badInsert), std::exception);
}

TEST(LibraryRegistry, VariantTypesAndConversions) {
    EXPECT_EQ(call("VarType", {Variant("x")}).asInteger(), 256);
    EXPECT_EQ(call("VarType", {Variant(1.5)}).asInteger(), 5);
    EXPECT_TRUE(call("VarIsNull", {Variant::Null()}).asBoolean());
    EXPECT_TRUE(call("VarIsEmpty", {Variant()}).asBoolean());
    EXPECT_EQ(call("VarToStr", {Variant::Null()}).asString(), "");
    EXPECT_EQ(call("VarToStr", {Variant(1.5)}).asString(), "1,5");
    Variant i = call("VarAsType", {Variant("42"), Variant(3)});
    EXPECT_EQ(i.type(), varInteger);
    EXPECT_EQ(i.asInteger(), 42);
    Variant d = call("VarAsType", {Variant("24.12.2026"), Variant(7)});
    EXPECT_EQ(d.type(), varDate);
    EXPECT_EQ(d.asString(), "24.12.2026");
    EXPECT_EQ(call("VarAsType", {Variant(5), Variant(256)}).asString(), "5");
    EXPECT_THROW(call("VarAsType", {Variant("abc"), Variant(3)}), std::exception);
    EXPECT_EQ(call("VarToDateTime", {Variant("01.01.1970")}).asDouble(), 25569.0);
    EXPECT_EQ(call("VarFromDateTime", {Variant(25569.5)}).type(), varDate);
}

TEST(LibraryRegistry, DateFunctions) {
    EXPECT_EQ(call("DateTimeToUnix", {Variant(25569.5)}).asInt64(), 43200);
    Variant back = call("UnixToDateTime", {Variant(int64_t{86400})});
    EXPECT_EQ(back.type(), varDate);
    EXPECT_EQ(back.asDouble(), 25570.0);
    EXPECT_EQ(call("FormatDateTime", {Variant("yyyy-mm-dd"), Variant("24.12.2026 13:05")}).asString(), "2026-12-24");
    EXPECT_EQ(call("StrToDateTime", {Variant("02.01.1970")}).asDouble(), 25570.0);
    EXPECT_EQ(toUtf8(call("GetMonthLongRus", {Variant(46146.0), Variant(true), Variant(false)}).asString()), "мая");
    EXPECT_NE(errorOf("StrToDateTime", {Variant("x")}), "no error");
}

TEST(LibraryRegistry, NumberConversions) {
    EXPECT_EQ(call("IntToStr", {Variant(-5)}).asString(), "-5");
    EXPECT_EQ(call("StrToInt", {Variant("$1F")}).asInteger(), 31);
    EXPECT_EQ(errorOf("StrToInt", {Variant("1x")}), "'1x' is not a valid integer value");
    EXPECT_EQ(call("StrToIntDef", {Variant("1x"), Variant(7)}).asInteger(), 7);
    EXPECT_DOUBLE_EQ(call("StrToFloat", {Variant("2,5")}).asDouble(), 2.5);
    EXPECT_EQ(call("FloatToStr", {Variant(1.0 / 3)}).asString(), "0,333333333333333");
    EXPECT_EQ(call("IntToHex", {Variant(255), Variant(4)}).asString(), "00FF");
    EXPECT_EQ(call("Chr", {Variant(65)}).asString(), "A");
    EXPECT_EQ(call("Ord", {Variant("A")}).asInteger(), 65);
    EXPECT_EQ(call("Round", {Variant(2.5)}).asInt64(), 2);
    EXPECT_EQ(call("Round", {Variant(3.5)}).asInt64(), 4);
    EXPECT_EQ(call("Trunc", {Variant(-3.7)}).asInt64(), -3);
}

TEST(LibraryRegistry, PropListReadsObjectsAndValuesByNameAndPosition) {
    TSMS sms;
    TMemoryStream stream;
    sms.SetValue("Phone", Variant("79001234567"));
    sms.SetObject("Stream", &stream);
    using K = TScriptEntryKind;
    EXPECT_EQ(member(&sms, "", K::DefaultGet, {Variant("phone")}).asString(), "79001234567");
    EXPECT_EQ(member(&sms, "ItemsNamed", K::IndexedGet, {Variant("Phone")}).asString(), "79001234567");
    EXPECT_TRUE(member(&sms, "", K::DefaultGet, {Variant("missing")}).isEmpty());
    EXPECT_TRUE(member(&sms, "ItemsNamed", K::IndexedGet, {Variant("missing")}).isEmpty());
    Variant obj = member(&sms, "Items", K::IndexedGet, {Variant(1)});
    ASSERT_TRUE(obj.isObject());
    EXPECT_EQ(obj.rawObject(), &stream);
    EXPECT_EQ(member(&sms, "Count", K::Get, {}).asInteger(), 2);
    EXPECT_TRUE(member(&sms, "Exists", K::Method, {Variant("STREAM")}).asBoolean());
    EXPECT_THROW(member(&sms, "Items", K::IndexedGet, {Variant(2)}), EListError);
}

TEST(LibraryRegistry, PropListWritesObjectEntriesForObjects) {
    TPropList stored;
    TPropList other;
    using K = TScriptEntryKind;
    member(&stored, "", K::DefaultSet, {Variant("Post"), Variant::Object(&other)});
    EXPECT_TRUE(stored.IsObjectNamed("Post"));
    EXPECT_EQ(member(&stored, "", K::DefaultGet, {Variant("post")}).rawObject(), &other);
    member(&stored, "ItemsNamed", K::IndexedSet, {Variant("Post"), Variant(5)});
    EXPECT_FALSE(stored.IsObjectNamed("Post"));
    member(&stored, "Items", K::IndexedSet, {Variant(0), Variant::Object(&other)});
    EXPECT_TRUE(stored.IsObject(0));
    member(&stored, "Items", K::IndexedSet, {Variant(0), Variant("v")});
    EXPECT_EQ(stored.ValueNamed("Post").asString(), "v");
    EXPECT_EQ(stored.Count(), 1);
    member(&stored, "RemoveNamed", K::Method, {Variant("post")});
    EXPECT_EQ(stored.Count(), 0);
    stored.SetObject("a", &other);
    member(&stored, "Clear", K::Method, {});
    EXPECT_EQ(stored.Count(), 0);
    stored.SetValue("a", Variant(1));
    member(&stored, "Remove", K::Method, {Variant(0)});
    EXPECT_EQ(stored.Count(), 0);
}

TEST(LibraryRegistry, AttachmentRecordHasPropListMembers) {
    TMMSContentData data;
    data.SetValue("FileName", Variant("a.gif"));
    EXPECT_NE(registry().FindClass("TMMSContentData"), nullptr);
    EXPECT_EQ(member(&data, "", TScriptEntryKind::DefaultGet, {Variant("filename")}).asString(), "a.gif");
}

TEST(LibraryRegistry, TranslitUsesTheSelectedTable) {
    TempDir dir;
    std::ofstream(dir / "t.ttb", std::ios::binary) << "[General]\nName=T\n[Table]\n%C6=Zh\n";
    TTranslit::LoadTables(dir.str(), (dir / "profile").string());
    EXPECT_EQ(toUtf8(call("Translit", {Variant(fromUtf8("Жук"))}).asString()), "Жук");
    ASSERT_TRUE(TTranslit::SelectTable(0));
    EXPECT_EQ(toUtf8(call("Translit", {Variant(fromUtf8("Жук"))}).asString()), "Zhук");
    TTranslit::FreeTables();
}
