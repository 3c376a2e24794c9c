#pragma once

#include "core/object.h"

#include <cstdint>
#include <string>
#include <string_view>

// A stream of bytes with a position, as attachments, post bodies and downloads use it.
class TStream : public TObject {
public:
    virtual int64_t Size() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t pos) = 0;
    // Reads up to count bytes at the position; returns how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;

    // The whole content from position 0, leaving the position at the end.
    std::string ReadAll();
    void WriteString(std::string_view s) { Write(s.data(), static_cast<int64_t>(s.size())); }
    // Copies count bytes (all from the current position when count is 0) from another stream.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : data_(std::move(data)) {}

    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
    int64_t Position() const override { return pos_; }
    void SetPosition(int64_t pos) override { pos_ = pos < 0 ? 0 : pos; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;

    void Clear() {
        data_.clear();
        pos_ = 0;
    }
    void SetSize(int64_t size);
    const std::string& Data() const { return data_; }
    std::string& Data() { return data_; }
    bool LoadFromFile(const std::string& nativePath);
    bool SaveToFile(const std::string& nativePath) const;

private:
    std::string data_;
    int64_t pos_ = 0;
};
