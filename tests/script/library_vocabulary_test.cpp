// Every name a gate definition may rely on, with its kind, argument types (var arguments flagged) and result
// type. Gate files in the field call these exactly, so a missing or reordered entry breaks real gates.

#include "core/proplist.h"
#include "script/evaluator.h"
#include "script/http_client.h"
#include "script/image_process.h"
#include "script/post_data.h"
#include "script/registry.h"
#include "script/text_object.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

const TScriptRegistry& registry() {
    EnsureScriptLibraryRegistered();
    return ScriptRegistry();
}

constexpr uint16_t S = varString, I = varInteger, B = varBoolean, V = varVariant, A = varAny, D = varDate, L = varInt64,
                   O = varObject, N = varEmpty, R = varByRef;

struct Entry {
    const char* name;
    std::vector<uint16_t> args;
    uint16_t result;
};

using K = TScriptEntryKind;

struct Member {
    const char* cls;
    const char* name;
    K kind;
    std::vector<uint16_t> args;
    uint16_t result;
};

} // namespace

TEST(LibraryVocabulary, EveryFunctionHasItsArgumentsAndResult) {
    const std::vector<Entry> functions = {
        // text
        {"UpperCase", {S}, S},
        {"LowerCase", {S}, S},
        {"Trim", {S}, S},
        {"TrimLeft", {S}, S},
        {"TrimRight", {S}, S},
        {"Length", {A}, I},
        {"Copy", {S, I, I}, S},
        {"Delete", {S | R, I, I}, S},
        {"Insert", {S, S | R, I}, S},
        {"Pos", {S, S}, I},
        {"PosEx", {S, S, I}, I},
        {"LastPos", {S, S}, I},
        {"LastPosEx", {S, S, I}, I},
        {"StrBetween", {S, S, S}, S},
        {"StrBetweenRev", {S, S, S}, S},
        {"RegExp", {S, S, I}, S},
        {"SameStr", {S, S}, B},
        {"ReplaceStr", {S, S, S}, S},
        {"Format", {S, V}, S},
        {"isAscii", {S}, B},
        {"RandomString", {S, I}, S},
        {"DecodeHex", {S}, S},
        {"Translit", {S}, S},
        {"Assigned", {A}, B},
        {"iff", {B, A, A}, V},
        // dates
        {"Date", {}, D},
        {"Time", {}, D},
        {"Now", {}, D},
        {"DateOf", {D}, D},
        {"TimeOf", {D}, D},
        {"FormatDateTime", {S, D}, S},
        {"StrToDateTime", {S}, D},
        {"DateTimeToUnix", {D}, L},
        {"UnixToDateTime", {L}, D},
        {"GetMonthLongRus", {D, B, B}, S},
        {"TimeZoneBias", {}, I},
        {"TimeZone", {}, S},
        {"TimeZoneDaylight", {}, B},
        {"AdjustTimeZone", {D, I, B}, D},
        // variants and arrays
        {"VarType", {A}, I},
        {"VarAsType", {A, I}, V},
        {"VarIsEmpty", {A}, B},
        {"VarIsNull", {A}, B},
        {"VarIsArray", {A}, B},
        {"VarToStr", {A}, S},
        {"VarFromDateTime", {D}, V},
        {"VarToDateTime", {A}, D},
        {"VarArrayCreate", {V, I}, V},
        {"VarArrayOf", {V}, V},
        {"VarArrayDimCount", {A}, I},
        {"VarArrayLowBound", {A, I}, I},
        {"VarArrayHighBound", {A, I}, I},
        {"SetLength", {A | R, I}, N},
        {"High", {A}, I},
        {"Low", {A}, I},
        {"DeleteFromArray", {A | R, I}, N},
        {"InsertIntoArray", {A | R, I, A}, N},
        // forms, charsets, phone numbers
        {"DecodeFormElem", {S}, S},
        {"EncodeFormElem", {S}, S},
        {"EncodeFormElemEx", {S, S}, S},
        {"ConvertToEncoding", {S, S}, S},
        {"ConvertAndEncodeFormElem", {S, S}, S},
        {"ConvertAndEncodeFormElemEx", {S, S, S}, S},
        {"ExtractPhonePart", {S, S, I}, S},
        // the types module
        {"Point", {I, I}, O},
        {"Rect", {I, I, I, I}, O},
        {"Bounds", {I, I, I, I}, O},
    };
    for (const auto& f : functions) {
        const TScriptEntry* e = registry().FindFunction(f.name);
        ASSERT_NE(e, nullptr) << f.name;
        EXPECT_EQ(e->kind, K::Function) << f.name;
        EXPECT_EQ(e->argTypes, f.args) << f.name;
        EXPECT_EQ(e->resultType, f.result) << f.name;
    }
}

TEST(LibraryVocabulary, EveryConstantIsRegistered) {
    for (const char* name :
         {"UpperLatinCaps", "LowerLatinCaps", "DigitCaps", "UpperHexCaps", "LowerHexCaps", "NonAsciiChar",
          "URLSpecialChar", "URLFullSpecialChar", "OneHour", "OneMinute", "OneSecond", "OneMillisecond", "ppCountry",
          "ppDef", "ppNumber", "mtUnknown", "mtImage", "mtAudio", "varArray"})
        EXPECT_NE(registry().FindConst(name), nullptr) << name;
    const std::vector<std::pair<const char*, int>> typeCodes = {
        {"varEmpty", 0},    {"varSmallint", 2},    {"varInteger", 3},   {"varSingle", 4},    {"varDouble", 5},
        {"varCurrency", 6}, {"varDate", 7},        {"varOleStr", 8},    {"varDispatch", 9},  {"varError", 10},
        {"varBoolean", 11}, {"varVariant", 12},    {"varUnknown", 13},  {"varShortInt", 16}, {"varByte", 17},
        {"varWord", 18},    {"varLongWord", 19},   {"varInt64", 20},    {"varStrArg", 72},   {"varString", 256},
        {"varAny", 257},    {"varTypeMask", 4095}, {"varByRef", 16384},
    };
    for (const auto& [name, code] : typeCodes) {
        const TScriptEntry* e = registry().FindConst(name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->value.asInt64(), code) << name;
    }
    EXPECT_DOUBLE_EQ(registry().FindConst("OneHour")->value.asDouble(), 1.0 / 24);
    EXPECT_DOUBLE_EQ(registry().FindConst("OneSecond")->value.asDouble(), 1.0 / 86400);
    EXPECT_DOUBLE_EQ(registry().FindConst("OneMillisecond")->value.asDouble(), 1.0 / 86400000);
    EXPECT_EQ(registry().FindConst("OneHour")->value.type(), varDouble);
    EXPECT_EQ(registry().FindConst("LowerLatinCaps")->value.asString(), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(registry().FindConst("LowerHexCaps")->value.asString(), "0123456789abcdef");
    EXPECT_EQ(registry().FindConst("UpperLatinCaps")->value.asString(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(registry().FindConst("ppCountry")->value.asInt64(), 0);
    EXPECT_EQ(registry().FindConst("ppDef")->value.asInt64(), 1);
    EXPECT_EQ(registry().FindConst("mtUnknown")->value.asInt64(), 0);
    EXPECT_EQ(registry().FindConst("mtImage")->value.asInt64(), 1);
}

TEST(LibraryVocabulary, EveryClassAndMemberIsRegistered) {
    for (const char* cls :
         {"TPropList", "TMMSContentData", "TText", "TPostData", "THTTPClient", "TImageProccess", "TPoint", "TRect"})
        EXPECT_NE(registry().FindClass(cls), nullptr) << cls;

    TPropList list;
    TSMS sms;
    TMMS mms;
    TMMSContentData content;
    TText text;
    TPostData post(false, "");
    THTTPClient http;
    TImageProccess image(QImage(4, 4, QImage::Format_RGB32));
    const std::map<std::string, TObject*> objects = {{"TPropList", &list},
                                                     {"TText", &text},
                                                     {"TPostData", &post},
                                                     {"THTTPClient", &http},
                                                     {"TImageProccess", &image}};
    const std::vector<Member> members = {
        {"TPropList", "Exists", K::Method, {S}, B},
        {"TPropList", "Items", K::IndexedGet, {I}, V},
        {"TPropList", "Items", K::IndexedSet, {I}, V},
        {"TPropList", "ItemsNamed", K::IndexedGet, {S}, V},
        {"TPropList", "ItemsNamed", K::IndexedSet, {S}, V},
        {"TPropList", "", K::DefaultGet, {A}, V},
        {"TPropList", "", K::DefaultSet, {A}, V},
        {"TPropList", "Count", K::Get, {}, I},
        {"TPropList", "Remove", K::Method, {I}, N},
        {"TPropList", "RemoveNamed", K::Method, {S}, N},
        {"TPropList", "Clear", K::Method, {}, N},
        {"TText", "Text", K::Get, {}, S},
        {"TText", "ExistsStr", K::Method, {S}, B},
        {"TText", "RegExp", K::Method, {S, I}, S},
        {"TText", "Pos", K::Method, {S}, I},
        {"TText", "PosEx", K::Method, {S, I}, I},
        {"TText", "LastPos", K::Method, {S}, I},
        {"TText", "LastPosEx", K::Method, {S, I}, I},
        {"TText", "StrBetween", K::Method, {S, S}, S},
        {"TText", "StrBetweenRev", K::Method, {S, S}, S},
        {"TPostData", "Clear", K::Method, {}, N},
        {"TPostData", "Add", K::Method, {S, S}, N},
        {"TPostData", "AddData", K::Method, {S, O}, N},
        {"TPostData", "AddRawData", K::Method, {S}, N},
        {"TPostData", "Text", K::Method, {}, S},
        {"TPostData", "Data", K::Method, {}, O},
        {"TPostData", "Bound", K::Method, {}, S},
        {"TPostData", "MultiPart", K::Get, {}, B},
        {"TPostData", "MultiPart", K::Set, {}, B},
        {"TPostData", "UnsafeFormName", K::Get, {}, S},
        {"TPostData", "UnsafeFormName", K::Set, {}, S},
        {"TPostData", "UnsafeFormElem", K::Get, {}, S},
        {"TPostData", "UnsafeFormElem", K::Set, {}, S},
        {"THTTPClient", "HTTPMethod", K::Method, {S, S}, N},
        {"THTTPClient", "Headers", K::Get, {}, O},
        {"THTTPClient", "CustomMime", K::Get, {}, S},
        {"THTTPClient", "CustomMime", K::Set, {}, S},
        {"THTTPClient", "CustomUserAgent", K::Get, {}, S},
        {"THTTPClient", "CustomUserAgent", K::Set, {}, S},
        {"THTTPClient", "Referer", K::Get, {}, S},
        {"THTTPClient", "Referer", K::Set, {}, S},
        {"THTTPClient", "DontLoadResult", K::Get, {}, B},
        {"THTTPClient", "DontLoadResult", K::Set, {}, B},
        {"THTTPClient", "HandleRedirects", K::Get, {}, B},
        {"THTTPClient", "HandleRedirects", K::Set, {}, B},
        {"THTTPClient", "Protocol", K::Get, {}, S},
        {"THTTPClient", "Protocol", K::Set, {}, S},
        {"TImageProccess", "SetSize", K::Method, {I, I}, N},
        {"TImageProccess", "CopyRect", K::Method, {I, I, O}, N},
        {"TImageProccess", "TextOut", K::Method, {I, I, S}, N},
    };
    for (const auto& m : members) {
        const TScriptEntry* e = registry().FindMember(objects.at(m.cls), m.name, m.kind);
        ASSERT_NE(e, nullptr) << m.cls << "." << m.name;
        EXPECT_EQ(e->argTypes, m.args) << m.cls << "." << m.name;
        EXPECT_EQ(e->resultType, m.result) << m.cls << "." << m.name;
    }
    // The list's members serve the message records, attachment records and the HTTP client as well.
    for (TObject* obj : std::vector<TObject*>{&sms, &mms, &content, &http})
        for (const auto& m : members)
            if (std::string_view(m.cls) == "TPropList")
                EXPECT_NE(registry().FindMember(obj, m.name, m.kind), nullptr) << m.name;
}
