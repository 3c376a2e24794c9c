#pragma once

#include <filesystem>
#include <string>

// A whole file as bytes ("" when it cannot be read), and a file written with exactly these bytes.
std::string ReadFileBytes(const std::filesystem::path& file);
void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes);
