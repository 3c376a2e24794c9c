// Registration of the variant, array and number-conversion functions.

#include "core/random.h"
#include "core/variant.h"
#include "script/date_time.h"
#include "script/library_args.h"
#include "script/library_registry.h"
#include "script/library_text.h"
#include "script/registry.h"

#include <cmath>
#include <cstdio>

using ScriptLib::ArgDateTime;
using ScriptLib::ArgInt;

namespace {

const char* kUnit = "Dummy";
const char* kOneDimensional = "Sorry, for one-dimensional arrays only";
const char* kDynamicOneDimensional = "Sorry. Dynamic arrays support is made for one-dimensional arrays only";
const char* kIndexError = "Array index out of bounds";

bool isAnyArray(const Variant& v) {
    return v.isArray() || v.isScriptArray();
}

bool isIntegerCode(uint16_t type) {
    return Variant::Integer(0, type).type() == type;
}
bool isFloatCode(uint16_t type) {
    return Variant::Float(0.0, type).type() == type;
}

// The value an element of a new variant array starts with.
Variant emptyElement(uint16_t type) {
    if (isIntegerCode(type)) return Variant::Integer(0, type);
    if (isFloatCode(type)) return Variant::Float(0.0, type);
    if (type == varBoolean) return Variant(false);
    if (type == varString || type == varOleStr) return Variant(std::string());
    return Variant();
}

Variant varAsType(const Variant& v, uint16_t type) {
    if (isIntegerCode(type)) return Variant::Integer(v.asInt64(), type);
    if (type == varDate) return Variant::DateTime(ArgDateTime(v));
    if (isFloatCode(type)) return Variant::Float(v.asDouble(), type);
    switch (type) {
    case varEmpty:
        return Variant();
    case varNull:
        return Variant::Null();
    case varBoolean:
        return Variant(v.asBoolean());
    case varOleStr:
    case varString:
        return Variant(v.asString());
    case varVariant:
    case varAny:
        return v;
    default:
        if (type == v.type()) return v;
        throw EVariantError("Could not convert variant of type (" + Variant::typeName(v.type()) + ") into type (" +
                            Variant::typeName(type) + ")");
    }
}

const VarArrayData& arrayOf(const Variant& v) {
    if (!isAnyArray(v) || !v.arrayData()) throw EScriptError("Variant is not an array");
    return *v.arrayData();
}

const std::pair<int32_t, int32_t>& boundsOf(const Variant& v, int dim) {
    const VarArrayData& data = arrayOf(v);
    if (dim < 1 || dim > static_cast<int>(data.bounds.size()))
        throw EScriptError("Variant or safe array index out of bounds");
    return data.bounds[static_cast<size_t>(dim - 1)];
}

// Low and high bound of a one-dimensional array; a text counts from 1 to its length.
std::pair<int64_t, int64_t> lowHigh(const Variant& v) {
    if (isAnyArray(v)) {
        const VarArrayData* data = v.arrayData();
        if (!data || data->bounds.size() != 1) throw EScriptError(kOneDimensional);
        return data->bounds[0];
    }
    return {1, static_cast<int64_t>(v.asString().size())};
}

Variant varArrayCreate(const Variant& boundsArg, uint16_t type) {
    std::vector<Variant> bounds = ScriptLib::ArgValues(boundsArg);
    if (bounds.size() % 2 != 0) throw EScriptError("The size of bounds array must be even!");
    if (bounds.empty()) throw EScriptError("Variant or safe array index out of bounds");
    VarArrayData data;
    data.elementType = static_cast<uint16_t>(type & varTypeMask);
    size_t total = 1;
    for (size_t i = 0; i < bounds.size(); i += 2) {
        int32_t low = ArgInt(bounds[i]), high = ArgInt(bounds[i + 1]);
        int64_t count = int64_t{high} - low + 1;
        if (count < 0) throw EScriptError("Variant or safe array index out of bounds");
        data.bounds.emplace_back(low, high);
        if (count > 0 && total > ScriptLib::MaxArrayLength() / static_cast<size_t>(count))
            throw EScriptError("The array grows beyond the allowed length");
        total *= static_cast<size_t>(count);
    }
    if (total > ScriptLib::MaxArrayLength()) throw EScriptError("The array grows beyond the allowed length");
    data.items.assign(total, emptyElement(data.elementType));
    return Variant::Array(std::move(data));
}

void setLength(Variant& v, int64_t length) {
    if (length < 0) length = 0;
    if (isAnyArray(v)) {
        VarArrayData& data = ScriptLib::OneDimensional(v, kDynamicOneDimensional);
        if (static_cast<uint64_t>(length) > ScriptLib::MaxArrayLength())
            throw EScriptError("The array grows beyond the allowed length");
        data.items.resize(static_cast<size_t>(length), emptyElement(data.elementType));
        data.bounds[0].second = static_cast<int32_t>(data.bounds[0].first + length - 1);
        return;
    }
    if (static_cast<uint64_t>(length) > ScriptLib::MaxTextLength())
        throw EScriptError("The text grows beyond the allowed length");
    std::string s = v.asString();
    ScriptLib::SetTextLength(s, length);
    v = std::move(s);
}

// Position of index inside a one-dimensional array, or the index error.
size_t checkedOffset(const VarArrayData& data, int64_t index) {
    int64_t low = data.bounds[0].first, high = data.bounds[0].second;
    if (index < low || index > high) throw EScriptError(kIndexError);
    return static_cast<size_t>(index - low);
}

[[noreturn]] void notA(const std::string& text, const char* what) {
    throw EScriptError("'" + text + "' is not a valid " + what);
}

} // namespace

void RegisterVariantFunctions(TScriptRegistry& r) {
    r.AddFunction(kUnit, "VarType", {varAny}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = int32_t{a[0].type()}; });
    r.AddFunction(kUnit, "VarAsType", {varAny, varInteger}, varVariant,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = varAsType(a[0], static_cast<uint16_t>(ArgInt(a[1])));
                  });
    r.AddFunction(kUnit, "VarIsEmpty", {varAny}, varBoolean,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = a[0].isEmpty(); });
    r.AddFunction(kUnit, "VarIsNull", {varAny}, varBoolean,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = a[0].isNull(); });
    r.AddFunction(kUnit, "VarIsArray", {varAny}, varBoolean,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = isAnyArray(a[0]); });
    r.AddFunction(kUnit, "VarToStr", {varAny}, varString, [](TObject*, std::span<Variant> a, Variant& result) {
        result = a[0].isNull() ? std::string() : a[0].asString();
    });
    r.AddFunction(kUnit, "VarFromDateTime", {varDate}, varVariant, [](TObject*, std::span<Variant> a, Variant& result) {
        result = Variant::DateTime(ArgDateTime(a[0]));
    });
    r.AddFunction(kUnit, "VarToDateTime", {varAny}, varDate, [](TObject*, std::span<Variant> a, Variant& result) {
        result = Variant::DateTime(ArgDateTime(a[0]));
    });

    r.AddFunction(kUnit, "VarArrayCreate", {varVariant, varInteger}, varVariant,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = varArrayCreate(a[0], static_cast<uint16_t>(ArgInt(a[1])));
                  });
    r.AddFunction(kUnit, "VarArrayOf", {varVariant}, varVariant, [](TObject*, std::span<Variant> a, Variant& result) {
        VarArrayData data;
        data.items = ScriptLib::ArgValues(a[0]);
        data.bounds.emplace_back(0, static_cast<int32_t>(data.items.size()) - 1);
        result = Variant::Array(std::move(data));
    });
    r.AddFunction(kUnit, "VarArrayDimCount", {varAny}, varInteger, [](TObject*, std::span<Variant> a, Variant& result) {
        result =
            isAnyArray(a[0]) && a[0].arrayData() ? static_cast<int32_t>(a[0].arrayData()->bounds.size()) : int32_t{0};
    });
    r.AddFunction(kUnit, "VarArrayLowBound", {varAny, varInteger}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = boundsOf(a[0], ArgInt(a[1])).first; });
    r.AddFunction(
        kUnit, "VarArrayHighBound", {varAny, varInteger}, varInteger,
        [](TObject*, std::span<Variant> a, Variant& result) { result = boundsOf(a[0], ArgInt(a[1])).second; });
    r.AddFunction(kUnit, "SetLength", {varAny | varByRef, varInteger}, varEmpty,
                  [](TObject*, std::span<Variant> a, Variant&) { setLength(a[0], a[1].asInt64()); });
    r.AddFunction(kUnit, "High", {varAny}, varInteger, [](TObject*, std::span<Variant> a, Variant& result) {
        result = static_cast<int32_t>(lowHigh(a[0]).second);
    });
    r.AddFunction(kUnit, "Low", {varAny}, varInteger, [](TObject*, std::span<Variant> a, Variant& result) {
        result = static_cast<int32_t>(lowHigh(a[0]).first);
    });
    r.AddFunction(kUnit, "DeleteFromArray", {varAny | varByRef, varInteger}, varEmpty,
                  [](TObject*, std::span<Variant> a, Variant&) {
                      VarArrayData& data = ScriptLib::OneDimensional(a[0], kDynamicOneDimensional);
                      size_t at = checkedOffset(data, a[1].asInt64());
                      data.items.erase(data.items.begin() + static_cast<ptrdiff_t>(at));
                      --data.bounds[0].second;
                  });
    r.AddFunction(kUnit, "InsertIntoArray", {varAny | varByRef, varInteger, varAny}, varEmpty,
                  [](TObject*, std::span<Variant> a, Variant&) {
                      VarArrayData& data = ScriptLib::OneDimensional(a[0], kDynamicOneDimensional);
                      size_t at = checkedOffset(data, a[1].asInt64());
                      if (data.items.size() >= ScriptLib::MaxArrayLength())
                          throw EScriptError("The array grows beyond the allowed length");
                      data.items.insert(data.items.begin() + static_cast<ptrdiff_t>(at), a[2]);
                      ++data.bounds[0].second;
                  });

    // Number conversions a Pascal author reaches for.
    r.AddFunction(kUnit, "IntToStr", {varInt64}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = std::to_string(a[0].asInt64()); });
    r.AddFunction(kUnit, "StrToInt", {varString}, varInteger, [](TObject*, std::span<Variant> a, Variant& result) {
        std::string s = a[0].asString();
        int64_t n;
        if (!TryStrToInt64(s, n) || n < INT32_MIN || n > INT32_MAX) notA(s, "integer value");
        result = static_cast<int32_t>(n);
    });
    r.AddFunction(kUnit, "StrToIntDef", {varString, varInteger}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      int64_t n;
                      bool ok = TryStrToInt64(a[0].asString(), n) && n >= INT32_MIN && n <= INT32_MAX;
                      result = ok ? static_cast<int32_t>(n) : ArgInt(a[1]);
                  });
    r.AddFunction(kUnit, "FloatToStr", {varDouble}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = FloatToStr(a[0].asDouble()); });
    r.AddFunction(kUnit, "StrToFloat", {varString}, varDouble, [](TObject*, std::span<Variant> a, Variant& result) {
        std::string s = a[0].asString();
        double d;
        if (!TryStrToFloat(s, d)) notA(s, "floating point value");
        result = d;
    });
    r.AddFunction(
        kUnit, "IntToHex", {varInt64, varInteger}, varString, [](TObject*, std::span<Variant> a, Variant& result) {
            // A value that fits 32 bits is written as the platform's 32-bit integer.
            int64_t n = a[0].asInt64();
            uint64_t bits = n >= INT32_MIN && n <= INT32_MAX ? static_cast<uint32_t>(n) : static_cast<uint64_t>(n);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%0*llX", std::clamp(ArgInt(a[1]), 0, 16),
                          static_cast<unsigned long long>(bits));
            result = std::string(buf);
        });
    r.AddFunction(kUnit, "Chr", {varInteger}, varString, [](TObject*, std::span<Variant> a, Variant& result) {
        result = std::string(1, static_cast<char>(a[0].asInt64() & 0xFF));
    });
    r.AddFunction(kUnit, "Ord", {varAny}, varInteger, [](TObject*, std::span<Variant> a, Variant& result) {
        if (a[0].isString())
            result = int32_t{a[0].stringRef().empty() ? 0 : static_cast<unsigned char>(a[0].stringRef()[0])};
        else
            result = static_cast<int32_t>(a[0].isBoolean() ? (a[0].rawBool() ? 1 : 0) : a[0].asInt64());
    });
    // Round halves to the even neighbour, as the platform's Round does.
    r.AddFunction(kUnit, "Round", {varDouble}, varInt64, [](TObject*, std::span<Variant> a, Variant& result) {
        result = static_cast<int64_t>(std::nearbyint(a[0].asDouble()));
    });
    r.AddFunction(kUnit, "Trunc", {varDouble}, varInt64, [](TObject*, std::span<Variant> a, Variant& result) {
        result = static_cast<int64_t>(std::trunc(a[0].asDouble()));
    });
    r.AddFunction(kUnit, "Random", {}, varDouble,
                  [](TObject*, std::span<Variant>, Variant& result) { result = RandomFloat(); });
    r.AddFunction(kUnit, "RandomInt", {varInteger}, varInteger,
                  [](TObject*, std::span<Variant> a, Variant& result) { result = int32_t{RandomInt(ArgInt(a[0]))}; });
}
