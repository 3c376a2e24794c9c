#include "script/variant_ops.h"

#include "core/encoding.h"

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
    case varString:
    case varOleStr: {
        // Integer operators want integer text: '1,5' div 1 fails where '1,5' / 1 works.
        int64_t r;
        if (TryStrToInt64(v.stringRef(), r)) return r;
        throw EVariantError("Could not convert variant of type (String) into type (Int64)");
    }
    default:
        return v.isOrdinal() ? v.rawInt() : v.asInt64();
    }
}

double floatOperand(const Variant& v) {
    if (v.type() == varDouble || v.type() == varDate) return v.rawDouble();
    return v.asDouble();
}

// 64-bit arithmetic that reports overflow instead of wrapping (written out: not every compiler has builtins).
bool checkedIntOp(VarOp op, int64_t x, int64_t y, int64_t& r) {
    switch (op) {
    case VarOp::Add:
        if ((y > 0 && x > INT64_MAX - y) || (y < 0 && x < INT64_MIN - y)) return false;
        r = x + y;
        return true;
    case VarOp::Sub:
        if ((y < 0 && x > INT64_MAX + y) || (y > 0 && x < INT64_MIN + y)) return false;
        r = x - y;
        return true;
    case VarOp::Mul:
        if (x == 0 || y == 0) {
            r = 0;
            return true;
        }
        if ((x == -1 && y == INT64_MIN) || (y == -1 && x == INT64_MIN)) return false;
        if (x > 0 ? (y > 0 ? x > INT64_MAX / y : y < INT64_MIN / x) : (y > 0 ? x < INT64_MIN / y : x < INT64_MAX / y))
            return false;
        r = x * y;
        return true;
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
                    ka == Kind::Date || kb == Kind::Date || kb == Kind::Bool;
    // The platform's quirks with booleans: a boolean divisor is invalid, and so is a boolean divided by text;
    // a boolean on the right makes the result a real.
    if (op == VarOp::Div && ((kb == Kind::Bool && ka != Kind::Float) || (ka == Kind::Bool && kb == Kind::Text)))
        invalidOp(a, b);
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
        // The platform stops here rather than carry an infinity on into a text sent to a site.
        if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) throw EVariantError("Floating point overflow");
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
    if (ka == Kind::Null || kb == Kind::Null) {
        // Three-valued logic: null and False is False, null or True is True.
        // A number or text decides the same way and is returned as it is.
        const Variant& other = ka == Kind::Null ? b : a;
        Kind ko = ka == Kind::Null ? kb : ka;
        if ((op == VarOp::And || op == VarOp::Or) && ko != Kind::Null && ko != Kind::Empty) {
            bool truth = other.asBoolean();
            if (op == VarOp::And && !truth) return other;
            if (op == VarOp::Or && truth) return other;
        }
        return Variant::Null();
    }
    if (ka == Kind::Other || kb == Kind::Other || ka == Kind::Object || kb == Kind::Object) invalidOp(a, b);
    // Two booleans, or a boolean and a text, make and/or/xor logical; a boolean beside a number is -1 or 0.
    bool logical =
        (kb == Kind::Bool && (ka == Kind::Bool || ka == Kind::Text || ka == Kind::Int || ka == Kind::Empty)) ||
        (ka == Kind::Bool && (kb == Kind::Text || kb == Kind::Empty));
    if ((op == VarOp::And || op == VarOp::Or || op == VarOp::Xor) && logical) {
        bool x = a.asBoolean(), y = b.asBoolean();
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
        r = static_cast<int64_t>(static_cast<uint64_t>(x) << (y & 63));
        break;
    case VarOp::Shr:
        r = static_cast<int64_t>(static_cast<uint64_t>(x) >> (y & 63));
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
    bool narrow = a.type() != varInt64 && b.type() != varInt64 && a.type() != varLongWord && b.type() != varLongWord;
    bool intOperands = (ka == Kind::Int || ka == Kind::Bool) && (kb == Kind::Int || kb == Kind::Bool);
    if ((op == VarOp::Shl || op == VarOp::Shr) && !intOperands) narrow = false;
    if ((op == VarOp::Shl || op == VarOp::Shr) && narrow) {
        // 32-bit shifts count modulo 32, as the processor does.
        uint32_t ux = static_cast<uint32_t>(x);
        r = static_cast<int32_t>(op == VarOp::Shl ? ux << (y & 31) : ux >> (y & 31));
    }
    return makeInt(r, narrow);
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
    case Kind::Text: {
        int64_t i;
        if (TryStrToInt64(a.stringRef(), i)) return Variant(~i);
        return Variant(!a.asBoolean());
    }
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
        return Variant(static_cast<int32_t>(a.rawBool() ? -1 : 0));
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
    // Empty sorts first, then null, then every value.
    if (ka == Kind::Empty && kb == Kind::Null) return -1;
    if (ka == Kind::Null && kb == Kind::Empty) return 1;
    if (ka == Kind::Null || kb == Kind::Null) return ka == kb ? 0 : ka == Kind::Null ? -1 : 1;
    if (ka == Kind::Empty || kb == Kind::Empty) {
        // Empty reads as '' beside a text, 0 beside a number, False beside a boolean and nil beside an
        // object, so that SMS['Missing'] = '' holds.
        if (ka == kb) return 0;
        const Variant& other = ka == Kind::Empty ? b : a;
        int flip = ka == Kind::Empty ? 1 : -1;
        Variant stand;
        switch (kindOf(other)) {
        case Kind::Text:
            stand = Variant(std::string());
            break;
        case Kind::Bool:
            stand = Variant(false);
            break;
        case Kind::Object:
            if (!other.rawObject()) return 0;
            return -flip;
        case Kind::Int:
        case Kind::Float:
        case Kind::Date:
            stand = Variant(static_cast<int32_t>(0));
            break;
        default:
            return -flip;
        }
        return flip * VarCompareValues(stand, other);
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
    if (ka == Kind::Bool && kb == Kind::Bool) {
        int x = a.rawBool() ? 1 : 0, y = b.rawBool() ? 1 : 0;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ka == Kind::Int && kb == Kind::Int) {
        int64_t x = a.rawInt(), y = b.rawInt();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // A text beside a boolean compares with the boolean's name ('True' = True, '1' <> True). A boolean
    // left of an integer counts as -1 or 0; an integer left of a boolean is read as a boolean (1 = True).
    // A real compares with -1 or 0.
    if (ka == Kind::Bool || kb == Kind::Bool) {
        const Variant& other = ka == Kind::Bool ? b : a;
        Kind ko = ka == Kind::Bool ? kb : ka;
        int flip = ka == Kind::Bool ? -1 : 1;
        const Variant& flag = ka == Kind::Bool ? a : b;
        if (ko == Kind::Text) {
            int c = other.stringRef().compare(flag.rawBool() ? "True" : "False");
            return flip * (c < 0 ? -1 : c > 0 ? 1 : 0);
        }
        if (ko == Kind::Int && ka == Kind::Bool) {
            int64_t x = a.rawBool() ? -1 : 0, y = b.rawInt();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (ko == Kind::Int) {
            int x = other.rawInt() != 0 ? 1 : 0, y = flag.rawBool() ? 1 : 0;
            return flip * (x < y ? -1 : x > y ? 1 : 0);
        }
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
