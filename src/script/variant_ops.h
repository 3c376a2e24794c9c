#pragma once

// Operators and comparisons on variants with the platform's rules for mixed types: '1' + 2 is 3 while
// '1' + '2' is '12', 7 / 2 is 3.5, 7 div 2 is 3, True counts as -1, empty counts as 0 or '' and null
// spreads through arithmetic. A text that is no number in arithmetic raises EVariantError.

#include "core/variant.h"

#include <stdexcept>

// Raised for a division by zero ("Division by zero", "Floating point division by zero").
class EVariantZeroDivide : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class VarOp { Add, Sub, Mul, Div, IntDiv, Mod, Shl, Shr, And, Or, Xor };
enum class VarCmp { Eq, Ne, Lt, Gt, Le, Ge };

Variant VarBinaryOp(VarOp op, const Variant& a, const Variant& b);
Variant VarNot(const Variant& a);
Variant VarNegate(const Variant& a);
bool VarCompareOp(VarCmp op, const Variant& a, const Variant& b);
// -1, 0 or 1. Null sorts before every value (empty before null); otherwise empty reads as '', 0, False or nil
// beside a text, number, boolean or object.
int VarCompareValues(const Variant& a, const Variant& b);
