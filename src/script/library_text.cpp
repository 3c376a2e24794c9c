#include "script/library_text.h"

#include "core/encoding.h"
#include "core/utils.h"
#include "script/format.h"
#include "script/library_args.h"
#include "script/library_registry.h"
#include "script/registry.h"
#include "text/translit.h"

#include <algorithm>

namespace ScriptLib {

namespace {
char lowerLatin(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
} // namespace

void Delete(std::string& s, int64_t index, int64_t count) {
    int64_t len = static_cast<int64_t>(s.size());
    if (index < 1 || index > len || count <= 0) return;
    count = std::min(count, len - index + 1);
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(std::string_view source, std::string& s, int64_t index) {
    if (source.empty()) return;
    int64_t len = static_cast<int64_t>(s.size());
    index = std::clamp<int64_t>(index, 1, len + 1);
    s.insert(static_cast<size_t>(index - 1), source);
}

bool SameStr(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerLatin(a[i]) != lowerLatin(b[i])) return false;
    return true;
}

std::string ReplaceStr(std::string_view s, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(s);
    std::string out;
    size_t i = 0;
    for (size_t found; (found = s.find(from, i)) != std::string_view::npos; i = found + from.size()) {
        out.append(s.substr(i, found - i));
        out.append(to);
    }
    out.append(s.substr(i));
    return out;
}

void SetTextLength(std::string& s, int64_t length) {
    s.resize(static_cast<size_t>(std::max<int64_t>(length, 0)), ' ');
}

} // namespace ScriptLib

using ScriptLib::ArgInt;
using ScriptLib::ArgText;

namespace {

const char* kUnit = "Dummy";

using TextFn1 = std::string (*)(std::string_view);

void addText1(TScriptRegistry& r, const char* name, TextFn1 fn) {
    r.AddFunction(kUnit, name, {varString}, varString,
                  [fn](TObject*, std::span<Variant> a, Variant& result) { result = fn(ScriptLib::ArgText(a[0])); });
}

std::string upperCase(std::string_view s) {
    return AnsiUpperCase(s);
}
std::string lowerCase(std::string_view s) {
    return AnsiLowerCase(s);
}
std::string translit(std::string_view s) {
    return TTranslit::Convert(s);
}
std::string trim(std::string_view s) {
    return Trim(s);
}
std::string trimLeft(std::string_view s) {
    return TrimLeft(s);
}
std::string trimRight(std::string_view s) {
    return TrimRight(s);
}
std::string decodeHex(std::string_view s) {
    return DecodeHex(s);
}
std::string decodeFormElem(std::string_view s) {
    return DecodeFormElem(s);
}
std::string encodeFormElem(std::string_view s) {
    return EncodeFormElem(s);
}

// Length of an array, or of the value as text.
int64_t lengthOf(const Variant& v) {
    if (v.isArray() || v.isScriptArray()) {
        const VarArrayData* data = v.arrayData();
        if (!data || data->bounds.size() != 1) throw EScriptError("Sorry, for one-dimensional arrays only");
        return int64_t{data->bounds[0].second} - data->bounds[0].first + 1;
    }
    return static_cast<int64_t>(v.isString() ? v.stringRef().size() : v.asString().size());
}

} // namespace

void RegisterTextFunctions(TScriptRegistry& r) {
    addText1(r, "UpperCase", upperCase);
    addText1(r, "LowerCase", lowerCase);
    addText1(r, "Trim", trim);
    addText1(r, "TrimLeft", trimLeft);
    addText1(r, "TrimRight", trimRight);
    addText1(r, "DecodeHex", decodeHex);
    addText1(r, "Translit", translit);
    addText1(r, "DecodeFormElem", decodeFormElem);
    addText1(r, "EncodeFormElem", encodeFormElem);

    r.AddFunction(kUnit, "Length", {varAny}, varInteger, [](TObject*, std::span<Variant> a, Variant& result) {
        result = static_cast<int32_t>(lengthOf(a[0]));
    });
    r.AddFunction(kUnit, "Copy", {varString, varInteger, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = Copy(ArgText(a[0]), ArgInt(a[1]), ArgInt(a[2]));
                  });
    r.AddFunction(kUnit, "Delete", {varString | varByRef, varInteger, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      std::string s = a[0].asString();
                      ScriptLib::Delete(s, a[1].asInt64(), a[2].asInt64());
                      a[0] = s;
                      result = std::move(s);
                  });
    r.AddFunction(kUnit, "Insert", {varString, varString | varByRef, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      std::string s = a[1].asString();
                      std::string source = a[0].asString();
                      if (s.size() + source.size() > ScriptLib::MaxTextLength())
                          throw EScriptError("The text grows beyond the allowed length");
                      ScriptLib::Insert(source, s, a[2].asInt64());
                      a[1] = s;
                      result = std::move(s);
                  });
    r.AddFunction(
        kUnit, "Pos", {varString, varString}, varInteger,
        [](TObject*, std::span<Variant> a, Variant& result) { result = int32_t{Pos(ArgText(a[0]), ArgText(a[1]))}; });
    r.AddFunction(kUnit, "PosEx", {varString, varString, varInteger}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = int32_t{PosEx(ArgText(a[0]), ArgText(a[1]), ArgInt(a[2]))};
                  });
    r.AddFunction(kUnit, "LastPos", {varString, varString}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = int32_t{LastPos(ArgText(a[0]), ArgText(a[1]))};
                  });
    r.AddFunction(kUnit, "LastPosEx", {varString, varString, varInteger}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = int32_t{LastPosEx(ArgText(a[0]), ArgText(a[1]), ArgInt(a[2]))};
                  });
    r.AddFunction(kUnit, "StrBetween", {varString, varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = StrBetween(ArgText(a[0]), ArgText(a[1]), ArgText(a[2]));
                  });
    r.AddFunction(kUnit, "StrBetweenRev", {varString, varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = StrBetweenRev(ArgText(a[0]), ArgText(a[1]), ArgText(a[2]));
                  });
    r.AddFunction(kUnit, "RegExp", {varString, varString, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = RegExp(ArgText(a[0]), ArgText(a[1]), ArgInt(a[2]));
                  });
    r.AddFunction(kUnit, "SameStr", {varString, varString}, varBoolean,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = ScriptLib::SameStr(ArgText(a[0]), ArgText(a[1]));
                  });
    r.AddFunction(kUnit, "ReplaceStr", {varString, varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      ArgText text(a[0]), fromArg(a[1]), toArg(a[2]);
                      std::string_view s = text, from = fromArg, to = toArg;
                      // Each occurrence may grow the text by the difference of the two lengths.
                      if (to.size() > from.size() && !from.empty() &&
                          s.size() / from.size() * (to.size() - from.size()) + s.size() > ScriptLib::MaxTextLength())
                          throw EScriptError("The text grows beyond the allowed length");
                      result = ScriptLib::ReplaceStr(s, from, to);
                  });
    r.AddFunction(kUnit, "Format", {varString, varVariant}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = Format(ArgText(a[0]), ScriptLib::ArgValues(a[1]));
                  });
    r.AddFunction(kUnit, "isAscii", {varString}, varBoolean,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = isAscii(ArgText(a[0])); });
    r.AddFunction(kUnit, "RandomString", {varString, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      int length = ArgInt(a[1]);
                      if (length > 0 && static_cast<size_t>(length) > ScriptLib::MaxTextLength())
                          throw EScriptError("The text grows beyond the allowed length");
                      result = RandomString(ArgText(a[0]), length);
                  });
    r.AddFunction(kUnit, "Assigned", {varAny}, varBoolean, [](TObject*, std::span<Variant> a, Variant& result) {
        result = a[0].isObject() && a[0].rawObject() != nullptr;
    });
    r.AddFunction(kUnit, "iff", {varBoolean, varAny, varAny}, varVariant,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = a[0].asBoolean() ? a[1] : a[2]; });

    r.AddFunction(kUnit, "EncodeFormElemEx", {varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = EncodeFormElemEx(ArgText(a[0]), ArgText(a[1]));
                  });
    r.AddFunction(kUnit, "ConvertToEncoding", {varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = ConvertToEncoding(ArgText(a[0]), ArgText(a[1]));
                  });
    r.AddFunction(kUnit, "ConvertAndEncodeFormElem", {varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = ConvertAndEncodeFormElem(ArgText(a[0]), ArgText(a[1]));
                  });
    r.AddFunction(kUnit, "ConvertAndEncodeFormElemEx", {varString, varString, varString}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = ConvertAndEncodeFormElemEx(ArgText(a[0]), ArgText(a[1]), ArgText(a[2]));
                  });
    r.AddFunction(kUnit, "ExtractPhonePart", {varString, varString, varInteger}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = ExtractPhonePart(ArgText(a[0]), ArgText(a[1]), ArgInt(a[2]));
                  });
}
