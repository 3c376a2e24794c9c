#pragma once

#include "core/object.h"

#include <string>
#include <string_view>

// The text of the last page a gate loaded ("Html" in scripts). The gate writes it after each load;
// scripts read and search it. Positions are 1-based, 0 meaning not found.
class TText : public TObject {
public:
    TText() = default;
    explicit TText(std::string text) : text_(std::move(text)) {}

    const std::string& Text() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    bool ExistsStr(std::string_view sub) const;
    std::string RegExp(std::string_view pattern, int index) const;
    int Pos(std::string_view sub) const;
    // First position of sub at or after offset; 0 when none or when the offset is out of the text.
    int PosEx(std::string_view sub, int offset) const;
    int LastPos(std::string_view sub) const;
    int LastPosEx(std::string_view sub, int offset) const;
    std::string StrBetween(std::string_view left, std::string_view right) const;
    std::string StrBetweenRev(std::string_view left, std::string_view right) const;

private:
    std::string text_;
};
