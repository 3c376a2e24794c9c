#pragma once

// Argument conversions shared by the library's registration files.

#include "core/variant.h"

#include <span>
#include <string>
#include <vector>

namespace ScriptLib {

// An integer argument; values beyond the 32-bit range are clamped so that positions and counts stay sane.
int ArgInt(const Variant& v);
// A date-time argument: a number as it is, a text read in the short date and time format.
double ArgDateTime(const Variant& v);
// The elements of an open-array argument ([a, b] or a variant array); any other value is a one-element list.
std::vector<Variant> ArgValues(const Variant& v);
// The one-dimensional array data of an interpreter array or a variant array, or the error of `function`.
VarArrayData& OneDimensional(Variant& v, const char* error);
// The limits of the running interpreter (the defaults outside a run).
size_t MaxTextLength();
size_t MaxArrayLength();

} // namespace ScriptLib
