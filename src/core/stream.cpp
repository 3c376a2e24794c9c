#include "core/stream.h"

#include <cstring>
#include <fstream>
#include <sstream>

std::string TStream::ReadAll() {
    SetPosition(0);
    std::string out(static_cast<size_t>(Size()), '\0');
    int64_t got = Read(out.data(), static_cast<int64_t>(out.size()));
    out.resize(static_cast<size_t>(got));
    return out;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    char buf[65536];
    int64_t done = 0;
    while (done < count) {
        int64_t chunk = std::min<int64_t>(sizeof buf, count - done);
        int64_t got = source.Read(buf, chunk);
        if (got <= 0) break;
        Write(buf, got);
        done += got;
    }
    return done;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || pos_ >= Size()) return 0;
    int64_t n = std::min(count, Size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    if (pos_ + count > Size()) data_.resize(static_cast<size_t>(pos_ + count));
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

void TMemoryStream::SetSize(int64_t size) {
    data_.resize(static_cast<size_t>(size < 0 ? 0 : size));
    if (pos_ > size) pos_ = size;
}

bool TMemoryStream::LoadFromFile(const std::string& nativePath) {
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    data_ = ss.str();
    pos_ = 0;
    return true;
}

bool TMemoryStream::SaveToFile(const std::string& nativePath) const {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data_.data(), static_cast<std::streamsize>(data_.size()));
    return static_cast<bool>(out);
}
