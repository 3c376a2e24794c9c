#include "script/script_classes.h"

#include "core/proplist.h"
#include "script/http_client.h"
#include "script/image_process.h"
#include "script/library_args.h"
#include "script/library_types.h"
#include "script/post_data.h"
#include "script/registry.h"
#include "script/text_object.h"

#include <span>

namespace {

using ScriptLib::ArgInt;
using ScriptLib::ArgText;
using Args = std::span<Variant>;

const char* const Unit = "Dummy";

template <class T> T& self(TObject* obj) {
    return *static_cast<T*>(obj);
}

// A string property of class C read and written through its getter and setter.
template <class C>
void addTextProperty(TScriptRegistry& r, const char* cls, const char* name, const std::string& (C::*get)() const,
                     void (C::*set)(std::string)) {
    r.AddGet(cls, name, varString, [get](TObject* obj, Args, Variant& result) { result = (self<C>(obj).*get)(); });
    r.AddSet(cls, name, varString,
             [set](TObject* obj, Args args, Variant&) { (self<C>(obj).*set)(args[0].asString()); });
}

template <class C>
void addBoolProperty(TScriptRegistry& r, const char* cls, const char* name, bool (C::*get)() const,
                     void (C::*set)(bool)) {
    r.AddGet(cls, name, varBoolean, [get](TObject* obj, Args, Variant& result) { result = (self<C>(obj).*get)(); });
    r.AddSet(cls, name, varBoolean,
             [set](TObject* obj, Args args, Variant&) { (self<C>(obj).*set)(args[0].asBoolean()); });
}

void registerText(TScriptRegistry& r) {
    r.AddClass<TText>(Unit, "TText");
    r.AddGet("TText", "Text", varString, [](TObject* obj, Args, Variant& result) { result = self<TText>(obj).Text(); });
    r.AddMethod("TText", "ExistsStr", {varString}, varBoolean, [](TObject* obj, Args args, Variant& result) {
        result = self<TText>(obj).ExistsStr(ArgText(args[0]));
    });
    r.AddMethod("TText", "RegExp", {varString, varInteger}, varString, [](TObject* obj, Args args, Variant& result) {
        result = self<TText>(obj).RegExp(ArgText(args[0]), ArgInt(args[1]));
    });
    r.AddMethod("TText", "Pos", {varString}, varInteger,
                [](TObject* obj, Args args, Variant& result) { result = self<TText>(obj).Pos(ArgText(args[0])); });
    r.AddMethod("TText", "PosEx", {varString, varInteger}, varInteger, [](TObject* obj, Args args, Variant& result) {
        result = self<TText>(obj).PosEx(ArgText(args[0]), ArgInt(args[1]));
    });
    r.AddMethod("TText", "LastPos", {varString}, varInteger,
                [](TObject* obj, Args args, Variant& result) { result = self<TText>(obj).LastPos(ArgText(args[0])); });
    r.AddMethod("TText", "LastPosEx", {varString, varInteger}, varInteger,
                [](TObject* obj, Args args, Variant& result) {
                    result = self<TText>(obj).LastPosEx(ArgText(args[0]), ArgInt(args[1]));
                });
    r.AddMethod("TText", "StrBetween", {varString, varString}, varString, [](TObject* obj, Args args, Variant& result) {
        result = self<TText>(obj).StrBetween(ArgText(args[0]), ArgText(args[1]));
    });
    r.AddMethod("TText", "StrBetweenRev", {varString, varString}, varString,
                [](TObject* obj, Args args, Variant& result) {
                    result = self<TText>(obj).StrBetweenRev(ArgText(args[0]), ArgText(args[1]));
                });
}

// A script's post body may grow as far as one of its texts may, and no further.
TPostData& scriptPost(TObject* obj) {
    auto& post = self<TPostData>(obj);
    post.SetSizeLimit(ScriptLib::MaxTextLength());
    return post;
}

void registerPostData(TScriptRegistry& r) {
    r.AddClass<TPostData>(Unit, "TPostData");
    r.AddMethod("TPostData", "Clear", {}, varEmpty, [](TObject* obj, Args, Variant&) { self<TPostData>(obj).Clear(); });
    r.AddMethod("TPostData", "Add", {varString, varString}, varEmpty,
                [](TObject* obj, Args args, Variant&) { scriptPost(obj).Add(ArgText(args[0]), ArgText(args[1])); });
    r.AddMethod("TPostData", "AddData", {varString, varObject}, varEmpty, [](TObject* obj, Args args, Variant&) {
        TObject* attachment = args[1].asObject();
        auto* record = dynamic_cast<TPropList*>(attachment);
        if (attachment && !record)
            throw EScriptError("PostData.AddData: the second argument must be an attachment record");
        scriptPost(obj).AddData(ArgText(args[0]), record);
    });
    r.AddMethod("TPostData", "AddRawData", {varString}, varEmpty,
                [](TObject* obj, Args args, Variant&) { scriptPost(obj).AddRawData(ArgText(args[0])); });
    r.AddMethod("TPostData", "Text", {}, varString,
                [](TObject* obj, Args, Variant& result) { result = scriptPost(obj).Text(); });
    r.AddMethod("TPostData", "Data", {}, varObject,
                [](TObject* obj, Args, Variant& result) { result = Variant::Object(&scriptPost(obj).Data()); });
    r.AddMethod("TPostData", "Bound", {}, varString,
                [](TObject* obj, Args, Variant& result) { result = self<TPostData>(obj).Bound(); });
    addBoolProperty<TPostData>(r, "TPostData", "MultiPart", &TPostData::MultiPart, &TPostData::SetMultiPart);
    addTextProperty<TPostData>(r, "TPostData", "UnsafeFormName", &TPostData::UnsafeFormName,
                               &TPostData::SetUnsafeFormName);
    addTextProperty<TPostData>(r, "TPostData", "UnsafeFormElem", &TPostData::UnsafeFormElem,
                               &TPostData::SetUnsafeFormElem);
}

void registerHTTPClient(TScriptRegistry& r) {
    r.AddClass<TPropList>(Unit, "TPropList");
    r.AddClass<THTTPClient>(Unit, "THTTPClient", "TPropList");
    r.AddMethod("THTTPClient", "HTTPMethod", {varString, varString}, varEmpty, [](TObject* obj, Args args, Variant&) {
        self<THTTPClient>(obj).HTTPMethod(args[0].asString(), args[1].asString());
    });
    r.AddGet("THTTPClient", "Headers", varObject,
             [](TObject* obj, Args, Variant& result) { result = Variant::Object(&self<THTTPClient>(obj).Headers()); });
    // HTTP.Headers['Name'] := value, written the way gate authors write it, stores into the headers list by
    // that list's own default indexed write.
    r.AddIndexedSet("THTTPClient", "Headers", {varString}, varVariant, [&r](TObject* obj, Args args, Variant& result) {
        TPropList& headers = self<THTTPClient>(obj).Headers();
        const TScriptEntry* write = r.FindMember(&headers, "", TScriptEntryKind::DefaultSet);
        if (!write) throw EScriptError("HTTP.Headers cannot be written: the property list members are not registered");
        write->call(&headers, args, result);
    });
    addTextProperty<THTTPClient>(r, "THTTPClient", "CustomMime", &THTTPClient::CustomMime, &THTTPClient::SetCustomMime);
    addTextProperty<THTTPClient>(r, "THTTPClient", "CustomUserAgent", &THTTPClient::CustomUserAgent,
                                 &THTTPClient::SetCustomUserAgent);
    addTextProperty<THTTPClient>(r, "THTTPClient", "Referer", &THTTPClient::Referer, &THTTPClient::SetReferer);
    addTextProperty<THTTPClient>(r, "THTTPClient", "Protocol", &THTTPClient::Protocol, &THTTPClient::SetProtocol);
    addBoolProperty<THTTPClient>(r, "THTTPClient", "DontLoadResult", &THTTPClient::DontLoadResult,
                                 &THTTPClient::SetDontLoadResult);
    addBoolProperty<THTTPClient>(r, "THTTPClient", "HandleRedirects", &THTTPClient::HandleRedirects,
                                 &THTTPClient::SetHandleRedirects);
}

void registerImageProccess(TScriptRegistry& r) {
    r.AddClass<TImageProccess>(Unit, "TImageProccess");
    r.AddMethod("TImageProccess", "SetSize", {varInteger, varInteger}, varEmpty, [](TObject* obj, Args args, Variant&) {
        self<TImageProccess>(obj).SetSize(ArgInt(args[0]), ArgInt(args[1]));
    });
    r.AddMethod("TImageProccess", "CopyRect", {varInteger, varInteger, varObject}, varEmpty,
                [](TObject* obj, Args args, Variant&) {
                    auto* rect = dynamic_cast<TRect*>(args[2].asObject());
                    if (!rect) throw EScriptError("Img.CopyRect: the third argument must be a TRect (Rect or Bounds)");
                    self<TImageProccess>(obj).CopyRect(ArgInt(args[0]), ArgInt(args[1]), rect->Left, rect->Top,
                                                       rect->Right, rect->Bottom);
                });
    r.AddMethod("TImageProccess", "TextOut", {varInteger, varInteger, varString}, varEmpty,
                [](TObject* obj, Args args, Variant&) {
                    self<TImageProccess>(obj).TextOut(ArgInt(args[0]), ArgInt(args[1]), ArgText(args[2]));
                });
}

} // namespace

void RegisterScriptClasses(TScriptRegistry& registry) {
    registerText(registry);
    registerPostData(registry);
    registerHTTPClient(registry);
    registerImageProccess(registry);
}
