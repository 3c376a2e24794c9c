// Registration of the property list's members; they apply to TSMS, TMMS, TMMSContentData and THTTPClient too.

#include "core/proplist.h"
#include "script/library_args.h"
#include "script/library_registry.h"
#include "script/registry.h"

using ScriptLib::ArgInt;

namespace {

TPropList& list(TObject* self) {
    return *static_cast<TPropList*>(self);
}

// An object entry reads as the object, a value entry as its value.
Variant entryValue(const TItemWrapper& item) {
    return item.isObject ? Variant::Object(item.object) : item.value;
}

void readNamed(TObject* self, std::span<Variant> a, Variant& result) {
    const TItemWrapper* item = list(self).Find(a[0].asString());
    result = item ? entryValue(*item) : Variant();
}

void writeNamed(TObject* self, std::span<Variant> a, Variant&) {
    if (a[1].isObject())
        list(self).SetObject(a[0].asString(), a[1].rawObject());
    else
        list(self).SetValue(a[0].asString(), a[1]);
}

} // namespace

void RegisterPropListMembers(TScriptRegistry& r) {
    r.AddClass<TPropList>("Dummy", "TPropList");
    r.AddClass<TMMSContentData>("Dummy", "TMMSContentData", "TPropList");

    r.AddMethod(
        "TPropList", "Exists", {varString}, varBoolean,
        [](TObject* self, std::span<Variant> a, Variant& result) { result = list(self).Exists(a[0].asString()); });
    r.AddIndexedGet("TPropList", "Items", {varInteger}, varVariant,
                    [](TObject* self, std::span<Variant> a, Variant& result) {
                        TPropList& l = list(self);
                        int index = ArgInt(a[0]);
                        result = l.IsObject(index) ? Variant::Object(l.Objects(index)) : l.Values(index);
                    });
    r.AddIndexedSet("TPropList", "Items", {varInteger}, varVariant, [](TObject* self, std::span<Variant> a, Variant&) {
        if (a[1].isObject())
            list(self).SetObjectAt(ArgInt(a[0]), a[1].rawObject());
        else
            list(self).SetValueAt(ArgInt(a[0]), a[1]);
    });
    r.AddIndexedGet("TPropList", "ItemsNamed", {varString}, varVariant, readNamed);
    r.AddIndexedSet("TPropList", "ItemsNamed", {varString}, varVariant, writeNamed);
    r.AddDefaultGet("TPropList", {varAny}, varVariant, readNamed);
    r.AddDefaultSet("TPropList", {varAny}, varVariant, writeNamed);
    r.AddGet("TPropList", "Count", varInteger,
             [](TObject* self, std::span<Variant>, Variant& result) { result = int32_t{list(self).Count()}; });
    r.AddMethod("TPropList", "Remove", {varInteger}, varEmpty,
                [](TObject* self, std::span<Variant> a, Variant&) { list(self).Remove(ArgInt(a[0])); });
    r.AddMethod("TPropList", "RemoveNamed", {varString}, varEmpty,
                [](TObject* self, std::span<Variant> a, Variant&) { list(self).RemoveNamed(a[0].asString()); });
    r.AddMethod("TPropList", "Clear", {}, varEmpty,
                [](TObject* self, std::span<Variant>, Variant&) { list(self).Clear(); });
}
