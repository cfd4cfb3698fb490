/*
 * Writes the same list of object bodies as a PDF in one of two layouts: plain objects with a
 * textual cross-reference table, or non-stream objects packed into object streams that a
 * cross-reference stream locates. Both number objects by list position from 1 and append to one
 * string, whose size at each moment is the file offset to record. An offset must therefore be
 * taken just before its object is appended.
 */
#include "pdfwriter.h"

#include <stdio.h>

std::string pdfFromObjects(const std::vector<std::string>& objects, const std::string& trailer) {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t offset : offsets) {
        // An entry must be exactly 20 bytes, since readers find entry N by multiplication; the
        // space before the line feed makes up the two-byte line end.
        snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

namespace {

// Tells by text alone, so a stream body must have its keyword on a line of its own ended by bare
// line feeds.
bool isStream(const std::string& object) {
    return object.find("\nstream\n") != std::string::npos;
}

void putBigEndian(std::string& out, unsigned long long value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xff);
}

}  // namespace

std::string pdfWithObjectStreams(const std::vector<std::string>& objects, const std::string& trailer,
                                 size_t perStream) {
    const size_t n = objects.size();
    // Where each object is: a file offset (type 1) or a stream and an index in it (type 2).
    std::vector<int> type(n + 1, 1);
    // Indexed by object number, so slot 0 is unused.
    std::vector<size_t> field2(n + 1, 0), field3(n + 1, 0);
    std::vector<std::vector<size_t>> packs;
    for (size_t i = 0; i < n; ++i) {
        if (isStream(objects[i])) continue;
        // A `perStream` of 0 acts as 1, because the last pack then counts as full every time.
        if (packs.empty() || packs.back().size() >= perStream) packs.push_back({});
        packs.back().push_back(i + 1);
    }
    const size_t streams = packs.size();
    // With five objects of which the fourth is a stream, and `perStream` 2, the packs are {1, 2}
    // and {3, 5}; they become objects 6 and 7, and the cross-reference stream is 8.
    const size_t xrefNumber = n + streams + 1;
    std::string out = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    for (size_t i = 0; i < n; ++i) {
        if (isStream(objects[i])) {
            field2[i + 1] = out.size();
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
    }
    std::vector<size_t> packOffsets;
    for (size_t s = 0; s < streams; ++s) {
        std::string header, body;
        for (size_t k = 0; k < packs[s].size(); ++k) {
            size_t number = packs[s][k];
            type[number] = 2;
            field2[number] = n + 1 + s;
            field3[number] = k;
            // Offsets count from the start of the body, which /First locates just past the header
            // and its line feed.
            header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
            body += objects[number - 1] + "\n";
        }
        header += "\n";
        packOffsets.push_back(out.size());
        out += std::to_string(n + 1 + s) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(packs[s].size()) +
               " /First " + std::to_string(header.size()) + " /Length " + std::to_string(header.size() + body.size()) +
               " >>\nstream\n" + header + body + "\nendstream\nendobj\n";
    }
    // Taken before the table is built, because the table's last row describes the cross-reference
    // stream itself.
    const size_t xrefOffset = out.size();
    std::string table;
    putBigEndian(table, 0, 1);
    putBigEndian(table, 0, 4);
    putBigEndian(table, 65535, 2);
    for (size_t number = 1; number <= n; ++number) {
        putBigEndian(table, unsigned(type[number]), 1);
        putBigEndian(table, field2[number], 4);
        // For a packed object this is its index in the stream; for a plain one it stays 0, the
        // generation. Rows are 7 bytes, matching /W [1 4 2].
        putBigEndian(table, field3[number], 2);
    }
    for (size_t s = 0; s < streams; ++s) {
        putBigEndian(table, 1, 1);
        putBigEndian(table, packOffsets[s], 4);
        putBigEndian(table, 0, 2);
    }
    putBigEndian(table, 1, 1);
    putBigEndian(table, xrefOffset, 4);
    putBigEndian(table, 0, 2);
    out += std::to_string(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(xrefNumber + 1) +
           " /W [1 4 2] /Length " + std::to_string(table.size()) + " " + trailer + " >>\nstream\n" + table +
           "\nendstream\nendobj\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    return out;
}
