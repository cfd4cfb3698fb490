/*
 * Builds ZIP archives in memory. Each entry is first brought to one packed form, with its stored
 * bytes, crc, inflated size and method settled, and a single pass then lays the archive out. That
 * pass grows two strings side by side, the local entries and the central directory, and joins them
 * at the end, since each directory record needs the offset its entry got. Entries deflated
 * beforehand skip compression and bring their own size and crc.
 */
#include "zipwriter.h"

#include <zlib.h>

namespace {

// Appends the low bytes of the value, least significant first, as ZIP stores its numbers:
// 0x04034b50 in 4 bytes becomes 50 4b 03 04.
void put(std::string& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Negative window bits give a bare deflate stream without zlib's header and checksum, the form ZIP
// method 8 holds. The buffer has deflateBound's size, so one call with Z_FINISH completes the
// stream.
std::string deflateRaw(const std::string& data) {
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Packed {
    std::string name;
    std::string bytes;
    unsigned crc;
    unsigned size;
    unsigned method;
    bool descriptor;
};

std::string zipOfPacked(const std::vector<Packed>& packed) {
    std::string out, dir;
    for (const Packed& p : packed) {
        unsigned offset = static_cast<unsigned>(out.size());
        // The 26 bytes that the local header and the directory record have in common. With a
        // descriptor both set flag 8, but only the local copy zeros the crc and sizes; the
        // directory keeps the real ones.
        auto fields = [&p](bool local) {
            bool later = local && p.descriptor;
            std::string f;
            put(f, 20, 2);  // version needed
            put(f, p.descriptor ? 8 : 0, 2);  // flags
            put(f, p.method, 2);
            put(f, 0, 4);  // time and date
            put(f, later ? 0 : p.crc, 4);
            put(f, later ? 0 : static_cast<unsigned>(p.bytes.size()), 4);
            put(f, later ? 0 : p.size, 4);
            put(f, static_cast<unsigned>(p.name.size()), 2);
            put(f, 0, 2);  // extra
            return f;
        };
        std::string common = fields(false);
        put(out, 0x04034b50, 4);
        out += fields(true) + p.name + p.bytes;
        if (p.descriptor) {
            put(out, 0x08074b50, 4);
            put(out, p.crc, 4);
            put(out, static_cast<unsigned>(p.bytes.size()), 4);
            put(out, p.size, 4);
        }
        put(dir, 0x02014b50, 4);
        put(dir, 20, 2);  // version made by
        dir += common;
        put(dir, 0, 2);  // comment
        put(dir, 0, 2);  // disk
        put(dir, 0, 2);  // internal attributes
        put(dir, 0, 4);  // external attributes
        put(dir, offset, 4);
        dir += p.name;
    }
    unsigned dirStart = static_cast<unsigned>(out.size());
    out += dir;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    put(out, static_cast<unsigned>(packed.size()), 2);
    put(out, static_cast<unsigned>(packed.size()), 2);
    put(out, static_cast<unsigned>(dir.size()), 4);
    put(out, dirStart, 4);
    put(out, 0, 2);
    return out;
}

}  // namespace

std::string zipOf(const std::vector<ZipEntry>& entries) {
    std::vector<Packed> packed;
    for (const ZipEntry& e : entries) {
        if (e.inflatedSize) {
            packed.push_back({e.name, e.data, static_cast<unsigned>(e.inflatedCrc),
                              static_cast<unsigned>(e.inflatedSize), 8u, e.descriptor});
            continue;
        }
        // The crc covers the data before compression, as ZIP requires.
        unsigned crc = static_cast<unsigned>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        packed.push_back({e.name, e.deflate ? deflateRaw(e.data) : e.data, crc,
                          static_cast<unsigned>(e.data.size()), e.deflate ? 8u : 0u, e.descriptor});
    }
    return zipOfPacked(packed);
}

ZipEntry deflatedZeros(const std::string& name, size_t inflatedBytes) {
    // One mebibyte of zeros deflated up to a full flush is a block sequence that stands on its
    // own, so the stream is that piece repeated, and its crc is combined instead of computed.
    const size_t kPiece = 1 << 20;
    std::string zeros(kPiece, '\0');
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string piece(deflateBound(&z, kPiece) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    z.avail_in = static_cast<uInt>(kPiece);
    z.next_out = reinterpret_cast<Bytef*>(&piece[0]);
    z.avail_out = static_cast<uInt>(piece.size());
    // The flush ends on a byte boundary and forgets earlier data, so copies of the piece can
    // simply be appended to each other.
    deflate(&z, Z_FULL_FLUSH);
    piece.resize(z.total_out);
    deflateEnd(&z);

    ZipEntry e;
    e.name = name;
    // 2621440 bytes, two and a half pieces, become 2097152, matching the two rounds of the loop
    // below.
    e.inflatedSize = inflatedBytes / kPiece * kPiece;
    uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(kPiece));
    e.inflatedCrc = crc32(0, nullptr, 0);
    for (size_t i = 0; i < inflatedBytes / kPiece; ++i) {
        e.data += piece;
        e.inflatedCrc = crc32_combine(e.inflatedCrc, pieceCrc, static_cast<z_off_t>(kPiece));
    }
    // The bits are a final-block flag, the fixed-code type and an end-of-block code; without them
    // the stream would never end. The explicit length keeps the zero byte.
    e.data += std::string("\x03\x00", 2);  // an empty final block
    return e;
}
