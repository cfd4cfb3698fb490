/*
 * Writes the objects in order, noting the byte offset of each, then the cross-reference table and
 * a trailer whose startxref gives that table's offset.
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
        // Readers rely on entries of exactly 20 bytes. The first object follows the 9-byte header,
        // so its entry starts 0000000009.
        snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " " + trailer + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}
