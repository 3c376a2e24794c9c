#pragma once

#include "core/object.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Type codes of OLE Automation variants, plus 256 for 8-bit (Windows-1251) text.
enum VarTypeCode : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varDispatch = 9,
    varError = 10,
    varBoolean = 11,
    varVariant = 12,
    varUnknown = 13,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varStrArg = 72,
    varString = 256,
    varAny = 257,
    // The interpreter's own object-reference type: the variant carries a TObject*.
    varObject = 0x0F00,
    // The interpreter's own arrays (open-array literals, "array of" variables), beside the variant arrays.
    varScriptArray = 0x0E00,
    varTypeMask = 4095,
    // Flag of the platform's variant arrays: the low bits hold the element type.
    varArrayFlag = 0x2000,
    varByRef = 16384,
};

class Variant;

// A variant array: one or more dimensions, each with its own low and high bound, elements in row order.
struct VarArrayData {
    uint16_t elementType = varVariant;
    std::vector<std::pair<int32_t, int32_t>> bounds;
    std::vector<Variant> items;
};

// Raised when a variant cannot be converted to the asked type ("Could not convert variant ...").
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tagged value with the conversions of the platform's variant type. Empty reads as "", 0 and false.
// Copying copies the value; texts and arrays have value semantics.
class Variant {
public:
    Variant() noexcept : type_(varEmpty), i_(0) {}
    Variant(int32_t v) noexcept : type_(varInteger), i_(v) {}
    Variant(int64_t v) noexcept : type_(varInt64), i_(v) {}
    Variant(double v) noexcept : type_(varDouble), d_(v) {}
    Variant(bool v) noexcept : type_(varBoolean), b_(v) {}
    Variant(const char* s) : type_(varString), i_(0), s_(s) {}
    Variant(std::string s) noexcept : type_(varString), i_(0), s_(std::move(s)) {}
    Variant(std::string_view s) : type_(varString), i_(0), s_(s) {}

    // Values without text or array (numbers, booleans, objects) copy as two words; scripts copy them a lot.
    Variant(const Variant& o) : type_(o.type_), i_(o.i_) {
        if (o.heavy()) copyHeavy(o);
    }
    Variant(Variant&& o) noexcept : type_(o.type_), i_(o.i_) {
        if (o.heavy()) moveHeavy(o);
        o.type_ = varEmpty;
        o.i_ = 0;
    }
    Variant& operator=(const Variant& o) {
        if (!heavy() && !o.heavy()) {
            type_ = o.type_;
            i_ = o.i_;
            return *this;
        }
        return assignHeavy(o);
    }
    Variant& operator=(Variant&& o) noexcept {
        if (!heavy() && !o.heavy()) {
            type_ = o.type_;
            i_ = o.i_;
            o.type_ = varEmpty;
            o.i_ = 0;
            return *this;
        }
        return moveAssignHeavy(std::move(o));
    }
    ~Variant() = default;

    static Variant Null() {
        Variant v;
        v.type_ = varNull;
        return v;
    }
    static Variant DateTime(double days) {
        Variant v(days);
        v.type_ = varDate;
        return v;
    }
    static Variant Object(TObject* obj) {
        Variant v;
        v.type_ = varObject;
        v.o_ = obj;
        return v;
    }
    // An integer kept under one of the integer type codes (varSmallint .. varInt64).
    static Variant Integer(int64_t value, uint16_t type);
    // A floating-point value kept under varSingle, varDouble, varCurrency or varDate.
    static Variant Float(double value, uint16_t type);
    static Variant Array(VarArrayData data);
    // An interpreter array: one or more dimensions like a variant array, elements of any type.
    static Variant ScriptArray(VarArrayData data);

    uint16_t type() const noexcept { return type_; }
    bool isEmpty() const noexcept { return type_ == varEmpty; }
    bool isNull() const noexcept { return type_ == varNull; }
    bool isEmptyOrNull() const noexcept { return type_ == varEmpty || type_ == varNull; }
    bool isString() const noexcept { return type_ == varString || type_ == varOleStr; }
    bool isBoolean() const noexcept { return type_ == varBoolean; }
    bool isObject() const noexcept { return type_ == varObject; }
    bool isArray() const noexcept { return (type_ & varArrayFlag) != 0; }
    bool isScriptArray() const noexcept { return type_ == varScriptArray; }
    bool isOrdinal() const noexcept; // an integer type code
    bool isFloat() const noexcept;   // single, double, currency or date
    bool isNumeric() const noexcept { return isOrdinal() || isFloat(); }

    // Conversions; each raises EVariantError when the value cannot be read as the type.
    int64_t asInt64() const;
    int32_t asInteger() const { return static_cast<int32_t>(asInt64()); }
    double asDouble() const;
    bool asBoolean() const;
    std::string asString() const;
    TObject* asObject() const; // nullptr for empty and null; EVariantError for other non-objects

    // Direct access without conversion, valid only for the matching type.
    const std::string& stringRef() const noexcept { return s_; }
    std::string& stringRef() noexcept { return s_; }
    int64_t rawInt() const noexcept { return i_; }
    double rawDouble() const noexcept { return d_; }
    bool rawBool() const noexcept { return b_; }
    TObject* rawObject() const noexcept { return o_; }
    VarArrayData* arrayData() noexcept { return arr_.get(); }
    const VarArrayData* arrayData() const noexcept { return arr_.get(); }

    // The name of a type code as the platform's conversion errors spell it ("String", "Double", ...).
    static std::string typeName(uint16_t type);

private:
    // Holds a text or an array (whose storage a copy must duplicate), or keeps an old text's storage.
    bool heavy() const noexcept { return !s_.empty() || arr_ || type_ == varString || type_ == varOleStr; }
    void copyHeavy(const Variant& o);
    void moveHeavy(Variant& o) noexcept;
    Variant& assignHeavy(const Variant& o);
    Variant& moveAssignHeavy(Variant&& o) noexcept;

    uint16_t type_;
    union {
        int64_t i_;
        double d_;
        bool b_;
        TObject* o_;
    };
    std::string s_;
    std::unique_ptr<VarArrayData> arr_;
};

// Number and date text in the regional form of a Russian Windows system, fixed whatever the host says:
// decimal separator ",", 15 significant digits, dates dd.mm.yyyy and times h:nn:ss.
std::string FloatToStr(double v);
std::string DateTimeToStr(double dt);
// Text read as a number: an integer, or a real with "," or "." as the decimal separator. False when it is none.
bool TryStrToInt64(std::string_view s, int64_t& out);
bool TryStrToFloat(std::string_view s, double& out);
