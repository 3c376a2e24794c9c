#include "script/variant_ops.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum class Kind { Empty, Null, Int, Bool, Float, Date, Text, Object, Other };

Kind kindOf(const Variant& v) {
    switch (v.type()) {
    case varEmpty:
        return Kind::Empty;
    case varNull:
        return Kind::Null;
    case varBoolean:
        return Kind::Bool;
    case varDate:
        return Kind::Date;
    case varSingle:
    case varDouble:
    case varCurrency:
        return Kind::Float;
    case varString:
    case varOleStr:
        return Kind::Text;
    case varObject:
        return Kind::Object;
    default:
        return v.isOrdinal() ? Kind::Int : Kind::Other;
    }
}

bool isNarrowInt(const Variant& v) {
    switch (v.type()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varBoolean:
    case varEmpty:
        return true;
    default:
        return false;
    }
}

Variant makeInt(int64_t v, bool narrow) {
    if (narrow && v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
    return Variant(v);
}

[[noreturn]] void invalidOp(const Variant& a, const Variant& b) {
    throw EVariantError("Invalid variant operation (" + Variant::typeName(a.type()) + ", " +
                        Variant::typeName(b.type()) + ")");
}

int64_t intOperand(const Variant& v) {
    switch (v.type()) {
    case varBoolean:
        return v.rawBool() ? -1 : 0;
    case varEmpty:
        return 0;
    default:
        return v.isOrdinal() ? v.rawInt() : v.asInt64();
    }
}

double floatOperand(const Variant& v) {
    if (v.type() == varDouble || v.type() == varDate) return v.rawDouble();
    return v.asDouble();
}

bool checkedIntOp(VarOp op, int64_t x, int64_t y, int64_t& r) {
    switch (op) {
    case VarOp::Add:
        return !__builtin_add_overflow(x, y, &r);
    case VarOp::Sub:
        return !__builtin_sub_overflow(x, y, &r);
    case VarOp::Mul:
        return !__builtin_mul_overflow(x, y, &r);
    default:
        return false;
    }
}

Variant arith(VarOp op, const Variant& a, const Variant& b) {
    Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) return Variant::Null();
    if (ka == Kind::Other || kb == Kind::Other || ka == Kind::Object || kb == Kind::Object) invalidOp(a, b);
    if (op == VarOp::Add && ka == Kind::Text && kb == Kind::Text) return Variant(a.stringRef() + b.stringRef());
    if (ka == Kind::Empty && kb == Kind::Empty) return Variant();
    if (op == VarOp::Add && (ka == Kind::Text || kb == Kind::Text) && (ka == Kind::Empty || kb == Kind::Empty))
        return Variant(ka == Kind::Text ? a.stringRef() : b.stringRef());
    bool floating = ka == Kind::Float || kb == Kind::Float || ka == Kind::Text || kb == Kind::Text ||
                    ka == Kind::Date || kb == Kind::Date || (ka == Kind::Bool && kb == Kind::Bool);
    if (op == VarOp::Div || floating) {
        double x = floatOperand(a), y = floatOperand(b), r = 0;
        switch (op) {
        case VarOp::Add:
            r = x + y;
            break;
        case VarOp::Sub:
            r = x - y;
            break;
        case VarOp::Mul:
            r = x * y;
            break;
        default:
            if (y == 0) throw EVariantZeroDivide("Floating point division by zero");
            r = x / y;
            break;
        }
        // A date moved by a number stays a date; the distance between two dates is a number.
        if ((op == VarOp::Add || op == VarOp::Sub) && ((ka == Kind::Date) != (kb == Kind::Date)))
            return Variant::DateTime(r);
        return Variant(r);
    }
    int64_t x = intOperand(a), y = intOperand(b), r;
    if (checkedIntOp(op, x, y, r)) return makeInt(r, isNarrowInt(a) && isNarrowInt(b));
    double fx = static_cast<double>(x), fy = static_cast<double>(y);
    return Variant(op == VarOp::Add ? fx + fy : op == VarOp::Sub ? fx - fy : fx * fy);
}

Variant integerOp(VarOp op, const Variant& a, const Variant& b) {
    Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) return Variant::Null();
    if (ka == Kind::Other || kb == Kind::Other || ka == Kind::Object || kb == Kind::Object) invalidOp(a, b);
    if ((op == VarOp::And || op == VarOp::Or || op == VarOp::Xor) && ka == Kind::Bool && kb == Kind::Bool) {
        bool x = a.rawBool(), y = b.rawBool();
        return Variant(op == VarOp::And ? (x && y) : op == VarOp::Or ? (x || y) : (x != y));
    }
    int64_t x = intOperand(a), y = intOperand(b), r = 0;
    switch (op) {
    case VarOp::IntDiv:
        if (y == 0) throw EVariantZeroDivide("Division by zero");
        r = (x == INT64_MIN && y == -1) ? x : x / y;
        break;
    case VarOp::Mod:
        if (y == 0) throw EVariantZeroDivide("Division by zero");
        r = (y == -1) ? 0 : x % y;
        break;
    case VarOp::Shl:
        r = (y < 0 || y > 63) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(x) << y);
        break;
    case VarOp::Shr:
        r = (y < 0 || y > 63) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(x) >> y);
        break;
    case VarOp::And:
        r = x & y;
        break;
    case VarOp::Or:
        r = x | y;
        break;
    default:
        r = x ^ y;
        break;
    }
    bool narrow = isNarrowInt(a) && isNarrowInt(b);
    if ((op == VarOp::Shl || op == VarOp::Shr) && narrow) {
        // 32-bit shifts wrap in 32 bits.
        uint32_t ux = static_cast<uint32_t>(x);
        r = (y < 0 || y > 31) ? 0 : static_cast<int32_t>(op == VarOp::Shl ? ux << y : ux >> y);
    }
    return makeInt(r, narrow || ka == Kind::Text || kb == Kind::Text);
}

int sign(double d) {
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

} // namespace

Variant VarBinaryOp(VarOp op, const Variant& a, const Variant& b) {
    switch (op) {
    case VarOp::Add:
    case VarOp::Sub:
    case VarOp::Mul:
    case VarOp::Div:
        return arith(op, a, b);
    default:
        return integerOp(op, a, b);
    }
}

Variant VarNot(const Variant& a) {
    switch (kindOf(a)) {
    case Kind::Null:
        return Variant::Null();
    case Kind::Bool:
        return Variant(!a.rawBool());
    case Kind::Text:
        return Variant(!a.asBoolean());
    case Kind::Empty:
        return Variant(static_cast<int32_t>(-1));
    case Kind::Int:
        return makeInt(~a.rawInt(), isNarrowInt(a));
    case Kind::Float:
    case Kind::Date:
        return Variant(~a.asInt64());
    default:
        throw EVariantError("Invalid variant operation (" + Variant::typeName(a.type()) + ")");
    }
}

Variant VarNegate(const Variant& a) {
    switch (kindOf(a)) {
    case Kind::Null:
        return Variant::Null();
    case Kind::Empty:
        return Variant(static_cast<int32_t>(0));
    case Kind::Bool:
        return Variant(static_cast<int32_t>(a.rawBool() ? 1 : 0));
    case Kind::Int:
        if (a.rawInt() == INT64_MIN) return Variant(-static_cast<double>(a.rawInt()));
        return makeInt(-a.rawInt(), isNarrowInt(a));
    case Kind::Date:
        return Variant::DateTime(-a.rawDouble());
    case Kind::Float:
        return Variant(-a.rawDouble());
    case Kind::Text:
        return Variant(-a.asDouble());
    default:
        throw EVariantError("Invalid variant operation (" + Variant::typeName(a.type()) + ")");
    }
}

int VarCompareValues(const Variant& a, const Variant& b) {
    Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) return ka == kb ? 0 : ka == Kind::Null ? -1 : 1;
    if (ka == Kind::Empty || kb == Kind::Empty) {
        if (ka == kb) return 0;
        // An empty value only equals a missing object reference.
        if (ka == Kind::Object && !a.rawObject()) return 0;
        if (kb == Kind::Object && !b.rawObject()) return 0;
        return ka == Kind::Empty ? -1 : 1;
    }
    if (ka == Kind::Object || kb == Kind::Object) {
        if (ka != kb)
            throw EVariantError("Invalid variant operation (" + Variant::typeName(a.type()) + ", " +
                                Variant::typeName(b.type()) + ")");
        auto x = reinterpret_cast<uintptr_t>(a.rawObject()), y = reinterpret_cast<uintptr_t>(b.rawObject());
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ka == Kind::Other || kb == Kind::Other)
        throw EVariantError("Invalid variant operation (" + Variant::typeName(a.type()) + ", " +
                            Variant::typeName(b.type()) + ")");
    if (ka == Kind::Text && kb == Kind::Text) {
        const std::string& x = a.stringRef();
        const std::string& y = b.stringRef();
        int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if ((ka == Kind::Int || ka == Kind::Bool) && (kb == Kind::Int || kb == Kind::Bool)) {
        int64_t x = intOperand(a), y = intOperand(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // A text beside a boolean is read as a boolean ('True' = True); beside a number, as a number.
    if (ka == Kind::Bool || kb == Kind::Bool) {
        int x = a.asBoolean() ? -1 : 0, y = b.asBoolean() ? -1 : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    return sign(floatOperand(a) - floatOperand(b));
}

bool VarCompareOp(VarCmp op, const Variant& a, const Variant& b) {
    // Fast path for the loop counters and flags scripts compare most.
    int c;
    if (a.type() == varInteger && b.type() == varInteger) {
        int64_t x = a.rawInt(), y = b.rawInt();
        c = x < y ? -1 : x > y ? 1 : 0;
    } else {
        c = VarCompareValues(a, b);
    }
    switch (op) {
    case VarCmp::Eq:
        return c == 0;
    case VarCmp::Ne:
        return c != 0;
    case VarCmp::Lt:
        return c < 0;
    case VarCmp::Gt:
        return c > 0;
    case VarCmp::Le:
        return c <= 0;
    default:
        return c >= 0;
    }
}
