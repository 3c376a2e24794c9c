#include "script/text_object.h"

#include "core/utils.h"

bool TText::ExistsStr(std::string_view sub) const {
    return Pos(sub) > 0;
}

std::string TText::RegExp(std::string_view pattern, int index) const {
    return ::RegExp(text_, pattern, index);
}

int TText::Pos(std::string_view sub) const {
    return ::Pos(sub, text_);
}

int TText::PosEx(std::string_view sub, int offset) const {
    return ::PosEx(sub, text_, offset);
}

int TText::LastPos(std::string_view sub) const {
    return ::LastPos(sub, text_);
}

int TText::LastPosEx(std::string_view sub, int offset) const {
    return ::LastPosEx(sub, text_, offset);
}

std::string TText::StrBetween(std::string_view left, std::string_view right) const {
    return ::StrBetween(text_, left, right);
}

std::string TText::StrBetweenRev(std::string_view left, std::string_view right) const {
    return ::StrBetweenRev(text_, left, right);
}
