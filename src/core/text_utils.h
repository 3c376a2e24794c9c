#pragma once

#include <string>
#include <string_view>

// Searching and cutting 8-bit text the way gate expressions expect it: positions are 1-based, 0 means
// "not found", lengths are bytes.

// The count bytes of text starting at index, cut at the end; an index below 1 counts as 1.
std::string Copy(std::string_view text, int index, int count);
// First position of sub in text; 0 when there is none or when sub is empty.
int Pos(std::string_view sub, std::string_view text);
// First position of sub at or after offset; 0 when there is none, when sub or text is empty, when the offset
// is below 1, or when fewer bytes than sub has remain from the offset.
int PosEx(std::string_view sub, std::string_view text, int offset);
// Position of the last occurrence of sub in text, 0 when none.
int LastPos(std::string_view sub, std::string_view text);
// As LastPos, but only occurrences that end at or before position length - offset + 1 count (offset 1 considers
// them all). 0 for an empty sub or an offset below 1.
int LastPosEx(std::string_view sub, std::string_view text, int offset);

// Spaces and control characters (bytes up to 32) removed from both ends, the start, the end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// The text after the first left and before the first right that follows it; empty when either is missing.
// An empty left means the start of the text, an empty right its end.
std::string StrBetween(std::string_view text, std::string_view left, std::string_view right);
// The text between the first right and the nearest left before it.
std::string StrBetweenRev(std::string_view text, std::string_view left, std::string_view right);

// Value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);
// True when every byte is below 128 (the empty text included).
bool isAscii(std::string_view text);
// Pairs of hexadecimal digits to bytes. The result has length / 2 bytes; decoding stops at the first pair that
// is not two hexadecimal digits and the bytes after it stay 0. An odd last character is ignored.
std::string DecodeHex(std::string_view text);
// Every backslash + "n" becomes CR LF (the configurable signature delimiter is stored that way).
std::string ExpandLineBreaks(std::string_view text);
// An HTML fragment cleaned into one line of message text: control characters and tags go, runs of spaces
// shrink to their first space.
std::string StripTags(std::string_view text);
// A text of length characters drawn uniformly from chars with the program's generator; empty when chars is.
std::string RandomString(std::string_view chars, int length);
