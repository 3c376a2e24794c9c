#include "script/library.h"

#include "core/form_encoding.h"
#include "core/phone_utils.h"
#include "core/variant.h"
#include "script/date_time.h"
#include "script/interpreter.h"
#include "script/library_args.h"
#include "script/library_registry.h"
#include "script/library_types.h"
#include "script/registry.h"

#include <algorithm>
#include <limits>

namespace ScriptLib {

int ArgInt(const Variant& v) {
    int64_t n = v.asInt64();
    return static_cast<int>(std::clamp<int64_t>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double ArgDateTime(const Variant& v) {
    if (v.isString()) {
        double d;
        if (TryStrToDateTime(v.stringRef(), d)) return d;
    }
    return v.asDouble();
}

std::vector<Variant> ArgValues(const Variant& v) {
    if (const VarArrayData* data = v.arrayData(); data && (v.isArray() || v.isScriptArray())) return data->items;
    return {v};
}

VarArrayData& OneDimensional(Variant& v, const char* error) {
    VarArrayData* data = v.arrayData();
    if (!data || !(v.isArray() || v.isScriptArray()) || data->bounds.size() != 1) throw EScriptError(error);
    return *data;
}

size_t MaxTextLength() {
    const TScriptInterpreter* running = TScriptInterpreter::Running();
    return running ? running->Limits().maxTextLength : TScriptLimits().maxTextLength;
}

size_t MaxArrayLength() {
    const TScriptInterpreter* running = TScriptInterpreter::Running();
    return running ? running->Limits().maxArrayLength : TScriptLimits().maxArrayLength;
}

} // namespace ScriptLib

void RegisterLibraryConstants(TScriptRegistry& r) {
    const char* unit = "Dummy";
    r.AddConst(unit, "UpperLatinCaps", Variant("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    r.AddConst(unit, "LowerLatinCaps", Variant("abcdefghijklmnopqrstuvwxyz"));
    r.AddConst(unit, "DigitCaps", Variant("0123456789"));
    r.AddConst(unit, "UpperHexCaps", Variant("0123456789ABCDEF"));
    r.AddConst(unit, "LowerHexCaps", Variant("0123456789abcdef"));
    r.AddConst(unit, "NonAsciiChar", Variant(std::string(NonAsciiChar)));
    r.AddConst(unit, "URLSpecialChar", Variant(std::string(URLSpecialChar)));
    r.AddConst(unit, "URLFullSpecialChar", Variant(std::string(URLFullSpecialChar)));
    r.AddConst(unit, "OneHour", Variant(OneHour));
    r.AddConst(unit, "OneMinute", Variant(OneMinute));
    r.AddConst(unit, "OneSecond", Variant(OneSecond));
    r.AddConst(unit, "OneMillisecond", Variant(OneMillisecond));
    r.AddConst(unit, "ppCountry", Variant(int32_t{ppCountry}));
    r.AddConst(unit, "ppDef", Variant(int32_t{ppDef}));
    r.AddConst(unit, "ppNumber", Variant(int32_t{ppNumber}));
    r.AddConst(unit, "mtUnknown", Variant(int32_t{0}));
    r.AddConst(unit, "mtImage", Variant(int32_t{1}));
    r.AddConst(unit, "mtAudio", Variant(int32_t{2}));
    const std::pair<const char*, int32_t> types[] = {
        {"varEmpty", varEmpty},       {"varSmallint", varSmallint}, {"varInteger", varInteger},
        {"varSingle", varSingle},     {"varDouble", varDouble},     {"varCurrency", varCurrency},
        {"varDate", varDate},         {"varOleStr", varOleStr},     {"varDispatch", varDispatch},
        {"varError", varError},       {"varBoolean", varBoolean},   {"varVariant", varVariant},
        {"varUnknown", varUnknown},   {"varShortInt", varShortInt}, {"varByte", varByte},
        {"varWord", varWord},         {"varLongWord", varLongWord}, {"varInt64", varInt64},
        {"varStrArg", varStrArg},     {"varString", varString},     {"varAny", varAny},
        {"varTypeMask", varTypeMask}, {"varByRef", varByRef},       {"varArray", varScriptArray},
    };
    for (const auto& [name, code] : types)
        r.AddConst(unit, name, Variant(code));
}

void RegisterScriptLibrary(TScriptRegistry& registry) {
    RegisterScriptTypes(registry);
    RegisterLibraryConstants(registry);
    RegisterTextFunctions(registry);
    RegisterDateFunctions(registry);
    RegisterVariantFunctions(registry);
    RegisterPropListMembers(registry);
}
