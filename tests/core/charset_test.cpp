#include "core/encoding.h"
#include "core/utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string& privet() {
    static const std::string s = fromUtf8("Привет, мир! Ёж");
    return s;
}

TEST(Charset, ConvertsProgramTextToNamedCharsets) {
    struct Case {
        std::string charset, expected;
    };
    const std::vector<Case> cases = {
        {"UTF-8", "Привет, мир! Ёж"},
        {"utf-8", "Привет, мир! Ёж"},
        {"windows-1251", privet()},
        {"Windows-1251", privet()},
        // KOI8-R: "П" is 0xF0, "р" 0xD2, "и" 0xC9, "в" 0xD7, "е" 0xC5, "т" 0xD4.
        {"KOI8-R", std::string("\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xB3\xD6")},
        // Latin-1 cannot hold Cyrillic: each letter becomes "?".
        {"ISO-8859-1", "\?\?\?\?\?\?, \?\?\?! \?\?"},
        {"", "\?\?\?\?\?\?, \?\?\?! \?\?"},
        {"no-such-charset", "\?\?\?\?\?\?, \?\?\?! \?\?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToEncoding(privet(), c.charset), c.expected) << c.charset;
}

TEST(Charset, ConvertsNamedCharsetsToProgramText) {
    EXPECT_EQ(ConvertFromEncoding("Привет, мир! Ёж", "UTF-8"), privet());
    EXPECT_EQ(ConvertFromEncoding("\xF0\xD2\xC9\xD7\xC5\xD4, \xCD\xC9\xD2! \xB3\xD6", "koi8-r"), privet());
    EXPECT_EQ(ConvertFromEncoding(privet(), "WINDOWS-1251"), privet());
}

TEST(Charset, LeadingByteOrderMarkIsDropped) {
    EXPECT_EQ(ConvertFromEncoding("\xEF\xBB\xBFOK", "UTF-8"), "OK");
    EXPECT_EQ(ConvertFromEncoding("a\xEF\xBB\xBF", "UTF-8"), "a?");
}

TEST(Charset, UnknownOrEmptyNameReadsAsLatin1) {
    // "é" in Latin-1 is 0xE9, which Windows-1251 cannot hold.
    EXPECT_EQ(ConvertFromEncoding("caf\xE9 ok", ""), "caf? ok");
    EXPECT_EQ(ConvertFromEncoding("caf\xE9 ok", "x-unknown"), "caf? ok");
    // Bytes Latin-1 shares with Windows-1251 come through: the no-break space and the section sign.
    EXPECT_EQ(ConvertFromEncoding("\xA0\xA7", ""), "\xA0\xA7");
}

TEST(Charset, BrokenInputIsReplacedNotLost) {
    // A stray continuation byte and a truncated sequence at the end.
    EXPECT_EQ(ConvertFromEncoding("a\x80"
                                  "b\xD0",
                                  "UTF-8"),
              "a?b?");
    // The euro sign exists in Windows-1251 (0x88) but not in KOI8-R.
    EXPECT_EQ(ConvertToEncoding("1\x88", "KOI8-R"), "1?");
    // 0x98 has no character in Windows-1251; in UTF-16 its replacement is a UTF-16 "?", not a lone byte.
    EXPECT_EQ(ConvertToEncoding("\x98\x88", "UTF-16LE"), std::string("?\0\xAC\x20", 4));
    EXPECT_EQ(ConvertToEncoding("", "UTF-8"), "");
}

TEST(FormEncoding, CharacterSetsHoldTheirBytes) {
    EXPECT_EQ(URLFullSpecialChar, ";/?:@=&#+");
    ASSERT_EQ(NonAsciiChar.size(), 161u);
    EXPECT_EQ(NonAsciiChar.front(), '\0');
    EXPECT_EQ(static_cast<unsigned char>(NonAsciiChar[31]), 31);
    EXPECT_EQ(static_cast<unsigned char>(NonAsciiChar[32]), 127);
    EXPECT_EQ(static_cast<unsigned char>(NonAsciiChar.back()), 255);
    ASSERT_EQ(URLSpecialChar.size(), 174u);
    EXPECT_EQ(URLSpecialChar.substr(0, 13), "<>\"%{}|\\^~[]`");
    EXPECT_EQ(URLSpecialChar.substr(13), NonAsciiChar);
}

TEST(FormEncoding, EncodeFormElemEscapesOnlyTheGivenCharacters) {
    EXPECT_EQ(EncodeFormElem("a b&c"), "a b%26c");
    EXPECT_EQ(EncodeFormElem(";/?:@=&#+"), "%3B%2F%3F%3A%40%3D%26%23%2B");
    EXPECT_EQ(EncodeFormElem("100% \xE0"), "100% \xE0");
    EXPECT_EQ(EncodeFormElemEx("a b", " "), "a%20b");
    EXPECT_EQ(EncodeFormElemEx("\xE0\n", NonAsciiChar), "%E0%0A");
}

TEST(FormEncoding, ConvertAndEncodeConvertsFirst) {
    EXPECT_EQ(ConvertAndEncodeFormElem(fromUtf8("я&"), "UTF-8"), "\xD1\x8F%26");
    EXPECT_EQ(ConvertAndEncodeFormElemEx(fromUtf8("я "), "UTF-8", std::string(URLSpecialChar) + " "), "%D1%8F%20");
    EXPECT_EQ(ConvertAndEncodeFormElemEx(fromUtf8("я"), "windows-1251", NonAsciiChar), "%FF");
}

TEST(FormEncoding, DecodeFormElemUndoesEscapes) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"a+b%26c", "a b&c"}, {"%2B", "+"}, {"%e0%E0", "\xE0\xE0"}, {"100%zz", "100%zz"}, {"abc%4", "abc"},
        {"abc%", "abc"},      {"%", ""},    {"%41%", "A"},          {"a%2", "a"},         {"%%41", "%A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeFormElem(c.in), c.out) << c.in;
}

} // namespace
