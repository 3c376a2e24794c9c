#pragma once

// Argument conversions shared by the library's registration files.

#include "core/variant.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ScriptLib {

// A text argument read in place: a value that already is text is not copied (a 100 KB page passed to
// StrBetween would otherwise be copied on every call); any other value is converted once.
class ArgText {
public:
    explicit ArgText(const Variant& v) {
        if (v.isString()) {
            view_ = v.stringRef();
        } else {
            own_ = v.asString();
            view_ = own_;
        }
    }
    ArgText(const ArgText&) = delete;
    ArgText& operator=(const ArgText&) = delete;
    operator std::string_view() const { return view_; }
    std::string_view view() const { return view_; }

private:
    std::string own_;
    std::string_view view_;
};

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
