// Registration of the date and time functions.

#include "core/date_utils.h"
#include "script/date_time.h"
#include "script/library_args.h"
#include "script/library_registry.h"
#include "script/registry.h"

using ScriptLib::ArgDateTime;
using ScriptLib::ArgInt;

namespace {

const char* kUnit = "Dummy";

void addNoArgDate(TScriptRegistry& r, const char* name, double (*fn)()) {
    r.AddFunction(kUnit, name, {}, varDate,
                  [fn](TObject*, std::span<Variant>, Variant& result) { result = Variant::DateTime(fn()); });
}

void addDateToDate(TScriptRegistry& r, const char* name, double (*fn)(double)) {
    r.AddFunction(kUnit, name, {varDate}, varDate, [fn](TObject*, std::span<Variant> a, Variant& result) {
        result = Variant::DateTime(fn(ArgDateTime(a[0])));
    });
}

double now() {
    return Now();
}
double date() {
    return Date();
}
double timeOfDay() {
    return Time();
}
double dateOf(double v) {
    return DateOf(v);
}
double timeOf(double v) {
    return TimeOf(v);
}

} // namespace

void RegisterDateFunctions(TScriptRegistry& r) {
    addNoArgDate(r, "Now", now);
    addNoArgDate(r, "Date", date);
    addNoArgDate(r, "Time", timeOfDay);
    addDateToDate(r, "DateOf", dateOf);
    addDateToDate(r, "TimeOf", timeOf);
    r.AddFunction(kUnit, "FormatDateTime", {varString, varDate}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = FormatDateTime(a[0].asString(), ArgDateTime(a[1]));
                  });
    r.AddFunction(kUnit, "StrToDateTime", {varString}, varDate, [](TObject*, std::span<Variant> a, Variant& result) {
        result = Variant::DateTime(StrToDateTime(a[0].asString()));
    });
    r.AddFunction(kUnit, "DateTimeToUnix", {varDate}, varInt64, [](TObject*, std::span<Variant> a, Variant& result) {
        result = int64_t{DateTimeToUnix(ArgDateTime(a[0]))};
    });
    r.AddFunction(kUnit, "UnixToDateTime", {varInt64}, varDate, [](TObject*, std::span<Variant> a, Variant& result) {
        result = Variant::DateTime(UnixToDateTime(a[0].asInt64()));
    });
    r.AddFunction(kUnit, "GetMonthLongRus", {varDate, varBoolean, varBoolean}, varString,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = GetMonthLongRus(ArgDateTime(a[0]), a[1].asBoolean(), a[2].asBoolean());
                  });
    r.AddFunction(kUnit, "TimeZoneBias", {}, varInteger,
                  [](TObject*, std::span<Variant>, Variant& result) { result = int32_t{TimeZoneBias()}; });
    r.AddFunction(kUnit, "TimeZone", {}, varString,
                  [](TObject*, std::span<Variant>, Variant& result) { result = TimeZone(); });
    r.AddFunction(kUnit, "TimeZoneDaylight", {}, varBoolean,
                  [](TObject*, std::span<Variant>, Variant& result) { result = TimeZoneDaylight(); });
    r.AddFunction(kUnit, "AdjustTimeZone", {varDate, varInteger, varBoolean}, varDate,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = Variant::DateTime(AdjustTimeZone(ArgDateTime(a[0]), ArgInt(a[1]), a[2].asBoolean()));
                  });
}
