#include "core/proplist.h"

#include "core/encoding.h"

void TPersistent::AssignTo(TPersistent& dest) const {
    throw EConvertError(std::string("Cannot assign a ") + ClassName() + " to a " + dest.ClassName());
}

void TPropList::AssignTo(TPersistent& dest) const {
    auto* list = dynamic_cast<TPropList*>(&dest);
    if (!list) {
        TPersistent::AssignTo(dest);
        return;
    }
    if (list == this) return;
    // Fresh entries: an object entry copies only its reference and a value entry only its value, so parts
    // left behind by earlier replacements in this list do not travel.
    std::vector<Entry> copy;
    copy.reserve(items_.size());
    for (const Entry& e : items_) {
        if (e.item.isObject)
            copy.push_back(Entry{e.name, TItemWrapper{Variant(), e.item.object, true}});
        else
            copy.push_back(Entry{e.name, TItemWrapper{e.item.value, nullptr, false}});
    }
    list->items_ = std::move(copy);
}

int TPropList::IndexOf(std::string_view name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (AnsiSameText(items_[i].name, name)) return static_cast<int>(i);
    return -1;
}

const TPropList::Entry& TPropList::at(int index) const {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

TPropList::Entry& TPropList::at(int index) {
    return const_cast<Entry&>(static_cast<const TPropList*>(this)->at(index));
}

const std::string& TPropList::Names(int index) const {
    return at(index).name;
}
const Variant& TPropList::Values(int index) const {
    return at(index).item.value;
}
bool TPropList::IsObject(int index) const {
    return at(index).item.isObject;
}
TObject* TPropList::Objects(int index) const {
    return at(index).item.object;
}

const TItemWrapper* TPropList::Find(std::string_view name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[static_cast<size_t>(i)].item;
}

Variant TPropList::ValueNamed(std::string_view name) const {
    const TItemWrapper* item = Find(name);
    return item ? item->value : Variant();
}

bool TPropList::IsObjectNamed(std::string_view name) const {
    const TItemWrapper* item = Find(name);
    return item && item->isObject;
}

TObject* TPropList::ObjectNamed(std::string_view name) const {
    const TItemWrapper* item = Find(name);
    return item ? item->object : nullptr;
}

void TPropList::SetValue(std::string_view name, const Variant& value) {
    int i = IndexOf(name);
    if (i < 0) {
        items_.push_back(Entry{std::string(name), TItemWrapper{value, nullptr, false}});
        return;
    }
    SetValueAt(i, value);
}

void TPropList::SetObject(std::string_view name, TObject* object) {
    int i = IndexOf(name);
    if (i < 0) {
        items_.push_back(Entry{std::string(name), TItemWrapper{Variant(), object, true}});
        return;
    }
    SetObjectAt(i, object);
}

void TPropList::SetValueAt(int index, const Variant& value) {
    auto& item = at(index).item;
    item.value = value;
    item.isObject = false;
}

void TPropList::SetObjectAt(int index, TObject* object) {
    auto& item = at(index).item;
    item.object = object;
    item.isObject = true;
}

void TPropList::Remove(int index) {
    at(index);
    items_.erase(items_.begin() + index);
}

void TPropList::RemoveNamed(std::string_view name) {
    int i = IndexOf(name);
    if (i >= 0) Remove(i);
}
