#include "core/gzip.h"

#include "core/encoding.h"

#include <algorithm>
#include <cstdint>
#include <zlib.h>

namespace {

[[noreturn]] void damaged(const std::string& sourceName, const std::string& why) {
    throw EGzipError(fromUtf8("Повреждён архив gzip \"") + sourceName + "\": " + why);
}

} // namespace

std::string GunzipMember(std::string_view data, const std::string& sourceName) {
    // Header (10 bytes) and trailer (8 bytes) at the least.
    if (data.size() < 18 || static_cast<unsigned char>(data[0]) != 0x1F || static_cast<unsigned char>(data[1]) != 0x8B)
        damaged(sourceName, fromUtf8("это не архив gzip"));

    // The trailer's size field is the uncompressed size modulo 2^32: a hint for the buffer, not a promise.
    const auto* tail = reinterpret_cast<const unsigned char*>(data.data() + data.size() - 4);
    const uint32_t sizeHint = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);

    z_stream zs{};
    // 16 + MAX_WBITS: gzip wrapping only; inflate checks the trailer's CRC-32 and size itself.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) damaged(sourceName, "inflateInit2");
    std::string out;
    out.resize(std::clamp<size_t>(sizeHint, 1024, size_t{64} << 20));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    size_t done = 0;
    while (rc == Z_OK) {
        if (done == out.size()) out.resize(out.size() * 2);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        zs.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - done, UINT32_MAX));
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        done += before - zs.avail_out;
        // Z_BUF_ERROR with input left means only that the output was full.
        if (rc == Z_BUF_ERROR && zs.avail_in > 0 && zs.avail_out == 0) rc = Z_OK;
    }
    const std::string why = rc == Z_STREAM_END ? std::string()
                            : zs.msg           ? std::string(zs.msg)
                                               : fromUtf8("данные обрываются");
    const uInt trailing = zs.avail_in;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) damaged(sourceName, why);
    if (trailing != 0) damaged(sourceName, fromUtf8("лишние данные после конца архива"));
    out.resize(done);
    return out;
}
