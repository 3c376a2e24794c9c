#pragma once

#include "core/object.h"
#include "core/variant.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The platform's list-index error: a position outside 0 .. Count - 1.
class EListError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The platform's assignment error: the destination cannot take the source.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Persistent-object base: Assign(source) asks the source to copy itself into this object.
class TPersistent : public TObject {
public:
    virtual void AssignTo(TPersistent& dest) const;
    virtual void DefineProperties() {}
    virtual void Assign(const TPersistent& source) { source.AssignTo(*this); }
    virtual const char* ClassName() const { return "TPersistent"; }
};

// One entry of a property list: a value or a reference to an object that the entry does not own.
struct TItemWrapper {
    Variant value;
    TObject* object = nullptr;
    bool isObject = false;
};

// Ordered named values and object references. Names match without regard to case and keep the spelling
// they were first added with; the list never frees the objects it refers to.
class TPropList : public TPersistent {
public:
    TPropList() = default;
    TPropList(const TPropList&) = delete;
    TPropList& operator=(const TPropList&) = delete;
    ~TPropList() override = default;

    const char* ClassName() const override { return "TPropList"; }
    void AssignTo(TPersistent& dest) const override;

    bool Exists(std::string_view name) const { return IndexOf(name) >= 0; }
    int Count() const { return static_cast<int>(items_.size()); }
    // Position of the name, -1 when absent.
    int IndexOf(std::string_view name) const;

    const std::string& Names(int index) const;
    const Variant& Values(int index) const;
    bool IsObject(int index) const;
    TObject* Objects(int index) const;

    Variant ValueNamed(std::string_view name) const;
    bool IsObjectNamed(std::string_view name) const;
    TObject* ObjectNamed(std::string_view name) const;
    // The entry of that name, nullptr when absent (no copy of the value).
    const TItemWrapper* Find(std::string_view name) const;

    void SetValue(std::string_view name, const Variant& value);
    void SetObject(std::string_view name, TObject* object);
    void SetValueAt(int index, const Variant& value);
    void SetObjectAt(int index, TObject* object);

    void Remove(int index);
    void RemoveNamed(std::string_view name);
    void Clear() { items_.clear(); }

private:
    struct Entry {
        std::string name;
        TItemWrapper item;
    };
    const Entry& at(int index) const;
    Entry& at(int index);

    std::vector<Entry> items_;
};

// Message records and the attachment record: the class tells the kind of record.
class TSMS : public TPropList {
public:
    const char* ClassName() const override { return "TSMS"; }
};

class TMMS : public TSMS {
public:
    const char* ClassName() const override { return "TMMS"; }
};

class TMMSContentData : public TPropList {
public:
    const char* ClassName() const override { return "TMMSContentData"; }
};
