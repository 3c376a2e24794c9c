#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// Damaged or truncated gzip data. The message is program text (Windows-1251).
class EGzipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The content of one gzip member that fills the whole data, with its trailer (CRC-32 and size) checked.
// sourceName (program text) goes into error messages. Raises EGzipError.
std::string GunzipMember(std::string_view data, const std::string& sourceName);
