#include "script/script_classes.h"

#include "core/proplist.h"
#include "core/stream.h"
#include "script/evaluator.h"
#include "script/http_client.h"
#include "script/image_process.h"
#include "script/library_types.h"
#include "script/post_data.h"
#include "script/registry.h"
#include "script/text_object.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Kind = TScriptEntryKind;

class ScriptClassesRegistry : public ::testing::Test {
protected:
    void SetUp() override { RegisterScriptClasses(registry); }

    // Calls a member the way the interpreter does: found for the object, arguments as variants.
    Variant call(TObject* obj, std::string_view name, Kind kind, std::vector<Variant> args = {}) {
        const TScriptEntry* entry = registry.FindMember(obj, name, kind);
        if (!entry) throw std::logic_error("no member " + std::string(name));
        Variant result;
        entry->call(obj, std::span<Variant>(args), result);
        return result;
    }

    TScriptRegistry registry;
    TText text{"a=1;b=2;"};
    TPostData post{false, ""};
    THTTPClient http;
    TImageProccess img{QImage(8, 8, QImage::Format_RGB32)};
};

} // namespace

TEST_F(ScriptClassesRegistry, EveryMemberHasItsNameKindAndArgumentCount) {
    struct Case {
        TObject* obj;
        const char* name;
        Kind kind;
        int args;
    };
    const std::vector<Case> cases = {
        {&text, "Text", Kind::Get, 0},
        {&text, "ExistsStr", Kind::Method, 1},
        {&text, "RegExp", Kind::Method, 2},
        {&text, "Pos", Kind::Method, 1},
        {&text, "PosEx", Kind::Method, 2},
        {&text, "LastPos", Kind::Method, 1},
        {&text, "LastPosEx", Kind::Method, 2},
        {&text, "StrBetween", Kind::Method, 2},
        {&text, "StrBetweenRev", Kind::Method, 2},
        {&post, "Clear", Kind::Method, 0},
        {&post, "Add", Kind::Method, 2},
        {&post, "AddData", Kind::Method, 2},
        {&post, "AddRawData", Kind::Method, 1},
        {&post, "Text", Kind::Method, 0},
        {&post, "Data", Kind::Method, 0},
        {&post, "Bound", Kind::Method, 0},
        {&post, "MultiPart", Kind::Get, 0},
        {&post, "MultiPart", Kind::Set, 0},
        {&post, "UnsafeFormName", Kind::Get, 0},
        {&post, "UnsafeFormName", Kind::Set, 0},
        {&post, "UnsafeFormElem", Kind::Get, 0},
        {&post, "UnsafeFormElem", Kind::Set, 0},
        {&http, "HTTPMethod", Kind::Method, 2},
        {&http, "Headers", Kind::Get, 0},
        {&http, "Headers", Kind::IndexedSet, 1},
        {&http, "CustomMime", Kind::Set, 0},
        {&http, "CustomUserAgent", Kind::Set, 0},
        {&http, "Referer", Kind::Set, 0},
        {&http, "DontLoadResult", Kind::Set, 0},
        {&http, "HandleRedirects", Kind::Set, 0},
        {&http, "Protocol", Kind::Set, 0},
        {&http, "Protocol", Kind::Get, 0},
        {&img, "SetSize", Kind::Method, 2},
        {&img, "CopyRect", Kind::Method, 3},
        {&img, "TextOut", Kind::Method, 3},
    };
    for (const Case& c : cases) {
        const TScriptEntry* entry = registry.FindMember(c.obj, c.name, c.kind);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->ArgCount(), c.args) << c.name;
    }
    for (const char* cls : {"TText", "TPostData", "THTTPClient", "TImageProccess"})
        EXPECT_NE(registry.FindClass(cls), nullptr) << cls;
    EXPECT_EQ(registry.FindClass("THTTPClient")->Parent(), registry.FindClass("TPropList"));
    // Members are looked up without regard to case, and Text on a page is no method.
    EXPECT_NE(registry.FindMember(&text, "strbetween", Kind::Method), nullptr);
    EXPECT_EQ(registry.FindMember(&text, "Text", Kind::Method), nullptr);
}

TEST_F(ScriptClassesRegistry, MembersActOnTheObject) {
    EXPECT_EQ(call(&text, "StrBetween", Kind::Method, {"b=", ";"}).asString(), "2");
    EXPECT_EQ(call(&text, "PosEx", Kind::Method, {"=", "3"}).asInteger(), 6);

    call(&post, "Add", Kind::Method, {"n", 5});
    call(&post, "AddRawData", Kind::Method, {"&x=y"});
    EXPECT_EQ(call(&post, "Text", Kind::Method).asString(), "n=5&x=y");
    call(&post, "MultiPart", Kind::Set, {true});
    EXPECT_TRUE(call(&post, "MultiPart", Kind::Get).asBoolean());
    Variant data = call(&post, "Data", Kind::Method);
    ASSERT_TRUE(data.isObject());
    EXPECT_EQ(static_cast<TMemoryStream*>(data.rawObject())->Data(), "--" + post.Bound() + "--\r\n");
    EXPECT_EQ(call(&post, "Bound", Kind::Method).asString(), post.Bound());

    call(&http, "HandleRedirects", Kind::Set, {"false"});
    EXPECT_FALSE(http.HandleRedirects());
    call(&http, "Referer", Kind::Set, {"http://127.0.0.1/"});
    EXPECT_EQ(call(&http, "Referer", Kind::Get).asString(), "http://127.0.0.1/");
    EXPECT_EQ(call(&http, "Headers", Kind::Get).rawObject(), &http.Headers());
}

TEST_F(ScriptClassesRegistry, AddDataTakesARecordOrNothing) {
    post.SetMultiPart(true);
    TMMSContentData record;
    record.SetValue("FileName", Variant("a.gif"));
    call(&post, "AddData", Kind::Method, {"f", Variant::Object(&record)});
    call(&post, "AddData", Kind::Method, {"g", Variant()});
    EXPECT_NE(post.Text().find("filename=\"a.gif\""), std::string::npos);
    TText notARecord;
    EXPECT_THROW(call(&post, "AddData", Kind::Method, {"f", Variant::Object(&notARecord)}), EScriptError);
}

TEST_F(ScriptClassesRegistry, HTTPMethodReachesTheGateOrFails) {
    EXPECT_THROW(call(&http, "HTTPMethod", Kind::Method, {"GET", "http://127.0.0.1/"}), EHTTPClientError);
    std::string seen;
    http.SetRequestHandler(
        [&](std::string_view m, std::string_view u) { seen = std::string(m) + " " + std::string(u); });
    call(&http, "HTTPMethod", Kind::Method, {"GET", "http://127.0.0.1/x"});
    EXPECT_EQ(seen, "GET http://127.0.0.1/x");
}

TEST_F(ScriptClassesRegistry, CopyRectNeedsARect) {
    call(&img, "SetSize", Kind::Method, {"4", 4});
    TRect rect(0, 0, 2, 2);
    call(&img, "CopyRect", Kind::Method, {1, 1, Variant::Object(&rect)});
    EXPECT_EQ(img.ResultBitmap().size(), QSize(4, 4));
    TPoint point(1, 1);
    EXPECT_THROW(call(&img, "CopyRect", Kind::Method, {0, 0, Variant::Object(&point)}), EScriptError);
    EXPECT_THROW(call(&img, "CopyRect", Kind::Method, {0, 0, Variant()}), EScriptError);
}

TEST(ScriptClassesLibrary, HTTPClientHasThePropListMembersToo) {
    EnsureScriptLibraryRegistered();
    const TScriptRegistry& r = ScriptRegistry();
    THTTPClient http;
    http.PublishAnswer("http://127.0.0.1/done", {"Location: /next"});
    const TScriptEntry* index = r.FindMember(&http, "", TScriptEntryKind::DefaultGet);
    ASSERT_NE(index, nullptr);
    std::vector<Variant> args = {Variant("location")};
    Variant result;
    index->call(&http, args, result);
    EXPECT_EQ(result.asString(), "/next");
    EXPECT_NE(r.FindMember(&http, "Count", TScriptEntryKind::Get), nullptr);
    EXPECT_NE(r.FindMember(&http, "Referer", TScriptEntryKind::Get), nullptr);
}
