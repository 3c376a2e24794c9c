#include "script/library_types.h"

#include "script/library_args.h"
#include "script/registry.h"

#include <algorithm>
#include <limits>
#include <memory>

using ScriptLib::ArgInt;

namespace {

const char* kUnit = "Types";

TPoint& point(TObject* self) {
    return *static_cast<TPoint*>(self);
}
TRect& rect(TObject* self) {
    return *static_cast<TRect*>(self);
}

int sum(int a, int b) {
    return static_cast<int>(
        std::clamp<int64_t>(int64_t{a} + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Variant newPoint(int x, int y) {
    return NewScriptObject(std::make_unique<TPoint>(x, y));
}

// A TPoint argument written into a pair of fields.
void readPoint(const Variant& v, int& x, int& y) {
    auto* p = dynamic_cast<TPoint*>(v.asObject());
    if (!p) throw EScriptError("TPoint expected");
    x = p->X;
    y = p->Y;
}

void addIntField(TScriptRegistry& r, const char* cls, const char* name, int& (*field)(TObject*)) {
    r.AddGet(cls, name, varInteger,
             [field](TObject* self, std::span<Variant>, Variant& result) { result = int32_t{field(self)}; });
    r.AddSet(cls, name, varInteger,
             [field](TObject* self, std::span<Variant> args, Variant&) { field(self) = ArgInt(args[0]); });
}

} // namespace

Variant CopiedRecord(Variant value) {
    if (!value.isObject()) return value;
    if (auto* p = dynamic_cast<TPoint*>(value.rawObject())) return newPoint(p->X, p->Y);
    if (auto* r = dynamic_cast<TRect*>(value.rawObject()))
        return NewScriptObject(std::make_unique<TRect>(r->Left, r->Top, r->Right, r->Bottom));
    return value;
}

void RegisterScriptTypes(TScriptRegistry& r) {
    r.AddClass<TPoint>(kUnit, "TPoint");
    r.AddClass<TRect>(kUnit, "TRect");
    addIntField(r, "TPoint", "X", [](TObject* s) -> int& { return point(s).X; });
    addIntField(r, "TPoint", "Y", [](TObject* s) -> int& { return point(s).Y; });
    addIntField(r, "TRect", "Left", [](TObject* s) -> int& { return rect(s).Left; });
    addIntField(r, "TRect", "Top", [](TObject* s) -> int& { return rect(s).Top; });
    addIntField(r, "TRect", "Right", [](TObject* s) -> int& { return rect(s).Right; });
    addIntField(r, "TRect", "Bottom", [](TObject* s) -> int& { return rect(s).Bottom; });

    r.AddGet("TRect", "TopLeft", varObject, [](TObject* self, std::span<Variant>, Variant& result) {
        result = newPoint(rect(self).Left, rect(self).Top);
    });
    r.AddSet("TRect", "TopLeft", varObject, [](TObject* self, std::span<Variant> args, Variant&) {
        readPoint(args[0], rect(self).Left, rect(self).Top);
    });
    r.AddGet("TRect", "BottomRight", varObject, [](TObject* self, std::span<Variant>, Variant& result) {
        result = newPoint(rect(self).Right, rect(self).Bottom);
    });
    r.AddSet("TRect", "BottomRight", varObject, [](TObject* self, std::span<Variant> args, Variant&) {
        readPoint(args[0], rect(self).Right, rect(self).Bottom);
    });

    r.AddFunction(
        kUnit, "Point", {varInteger, varInteger}, varObject,
        [](TObject*, std::span<Variant> a, Variant& result) { result = newPoint(ArgInt(a[0]), ArgInt(a[1])); });
    r.AddFunction(kUnit, "Rect", {varInteger, varInteger, varInteger, varInteger}, varObject,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      result = NewScriptObject(
                          std::make_unique<TRect>(ArgInt(a[0]), ArgInt(a[1]), ArgInt(a[2]), ArgInt(a[3])));
                  });
    r.AddFunction(kUnit, "Bounds", {varInteger, varInteger, varInteger, varInteger}, varObject,
                  [](TObject*, std::span<Variant> a, Variant& result) {
                      int left = ArgInt(a[0]), top = ArgInt(a[1]);
                      result = NewScriptObject(
                          std::make_unique<TRect>(left, top, sum(left, ArgInt(a[2])), sum(top, ArgInt(a[3]))));
                  });
}
