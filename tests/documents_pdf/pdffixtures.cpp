/*
 * Builds small PDF files as strings, writes them to disk, and opens and draws views of them for
 * the tests. Each builder fills a vector of object bodies in which an entry's position plus one is
 * its object number, then passes it with the trailer entries to pdfFromObjects. Changing the order
 * of the pushes therefore changes what every "n 0 R" refers to. drawnFrame runs a single frame
 * from display list to swap, and the small-stack run uses it in a forked child.
 */
#include "pdffixtures.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>

#include <mupdf/fitz.h>

#include <pspthreadman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fzscreen.h"
#include "pagrelhost.h"
#include "pgpdf.h"
#include "tempfolder.h"

namespace {

// /Length counts the data alone, without the newline before endstream. It comes from size(), so
// encrypted data with zero bytes keeps its full length.
std::string streamObject(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string hex(const unsigned char* bytes, size_t n) {
    std::string out = "<";
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X", bytes[i]);
        out += b;
    }
    return out + ">";
}

// An empty password is padded to exactly these bytes, so encryptedPdf uses them both as key input
// and as the plaintext of /U.
const unsigned char kPasswordPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

struct StackRun {
    std::string path;
    const char* magic;
    int status;
};
// Global because the thread is started without an argument. It is filled after the fork, so the
// parent's copy never changes.
StackRun stackRun;

int openAndDraw(SceSize, void*) {
    PGPDF* view = PGPDF::create(stackRun.path, stackRun.magic);
    if (!view) {
        stackRun.status = 3;
        return 0;
    }
    for (int p = 1; p <= view->getTotalPages(); ++p) {
        view->setCurrentPage(p);
        view->updateContent();
        int stride = 0;
        drawnFrame(view, stride);
    }
    view->release();
    stackRun.status = 0;
    return 0;
}

}  // namespace

int openAndDrawOn256KiBOfStack(const std::string& path, const char* magic) {
    // Otherwise the child would inherit pending output and could write it a second time.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        stackRun.path = path;
        stackRun.magic = magic;
        // Stands until openAndDraw reaches one of its own results.
        stackRun.status = 1;
        SceUID thread = sceKernelCreateThread("document", openAndDraw, 17, 256 * 1024, 0, nullptr);
        // The start returns once the thread has ended.
        if (thread <= 0 || sceKernelStartThread(thread, 0, nullptr) != 0) _exit(2);
        // Leaves without running the exit handlers and static destructors copied from the parent's
        // test run.
        _exit(stackRun.status);
    }
    int status = -1;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return status;
}

std::string pdfWithPages(const std::vector<FixturePage>& pages, const std::string& infoEntries,
                         const std::vector<std::string>& moreObjects) {
    // Objects: 1 catalogue, 2 page tree, then a page and its content for each page, then the
    // further objects, then Info.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The number the next push will get: 3 for the first page with its content as 4, then 5
        // and 6.
        int pageObject = int(objects.size()) + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        char box[96];
        // Sizes should stay below a million, where %g would turn to an exponent, which PDF numbers
        // do not allow.
        snprintf(box, sizeof box, "/MediaBox [0 0 %g %g]", pages[i].width, pages[i].height);
        objects.push_back("<< /Type /Page /Parent 2 0 R " + std::string(box) + " /Contents " +
                          std::to_string(pageObject + 1) + " 0 R " + pages[i].extra + " >>");
        // Pushed even when the content is empty, since firstObjectAfter counts two objects for
        // each page.
        objects.push_back(streamObject(pages[i].content));
    }
    // The slot was reserved at the start because the kids are known only now.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    objects.insert(objects.end(), moreObjects.begin(), moreObjects.end());
    std::string trailer = "/Root 1 0 R";
    if (!infoEntries.empty()) {
        objects.push_back("<< " + infoEntries + " >>");
        // Info goes last so that it shifts no other number; after the push, the size is its own
        // number.
        trailer += " /Info " + std::to_string(objects.size()) + " 0 R";
    }
    return pdfFromObjects(objects, trailer);
}

std::string pdfWithOutline(const std::vector<FixturePage>& pages, const std::vector<std::string>& items) {
    // Objects: 1 catalogue, 2 page tree, 3 outline root, a page and its content for each page,
    // then the items.
    const int firstPage = 4;
    const int firstItem = firstPage + 2 * int(pages.size());
    // With three pages firstItem is 10, so {P3} becomes "8 0 R" and {O2} becomes "11 0 R". The
    // numbers are not checked against the counts of pages and items.
    auto refs = [&](std::string text) {
        for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
            size_t end = text.find('}', at);
            int n = std::stoi(text.substr(at + 2, end - at - 2));
            int object = text[at + 1] == 'P' ? firstPage + 2 * (n - 1) : firstItem + n - 1;
            text.replace(at, end - at + 1, std::to_string(object) + " 0 R");
        }
        return text;
    };
    // /First names item 1 whatever `items` holds, so callers need to pass at least one.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>", "",
                                        "<< /Type /Outlines /First " + refs("{O1}") + " >>"};
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) {
        int pageObject = int(objects.size()) + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        char box[96];
        snprintf(box, sizeof box, "/MediaBox [0 0 %g %g]", pages[i].width, pages[i].height);
        objects.push_back("<< /Type /Page /Parent 2 0 R " + std::string(box) + " /Contents " +
                          std::to_string(pageObject + 1) + " 0 R " + pages[i].extra + " >>");
        objects.push_back(streamObject(pages[i].content));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    for (const std::string& item : items) objects.push_back("<< " + refs(item) + " >>");
    return pdfFromObjects(objects, "/Root 1 0 R");
}

std::string encryptedPdf(bool emptyUserPassword, const std::string& content) {
    const unsigned char id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char owner[32];
    // Arbitrary bytes, not made from an owner password: the user check only needs the same ones in
    // the key and in /O.
    for (int i = 0; i < 32; ++i) owner[i] = (unsigned char)(0x40 + i * 7);
    const int permissions = -4;
    // Low byte first, as the key's hash takes it: -4 gives FC FF FF FF.
    const unsigned char p[4] = {(unsigned char)(permissions & 0xff), (unsigned char)((permissions >> 8) & 0xff),
                                (unsigned char)((permissions >> 16) & 0xff),
                                (unsigned char)((permissions >> 24) & 0xff)};
    // The file key of revision 2 for the empty user password, and the check value it gives.
    unsigned char digest[16];
    fz_md5 md5;
    fz_md5_init(&md5);
    fz_md5_update(&md5, kPasswordPad, 32);
    fz_md5_update(&md5, owner, 32);
    fz_md5_update(&md5, p, 4);
    fz_md5_update(&md5, id, 16);
    fz_md5_final(&md5, digest);
    unsigned char user[32];
    fz_arc4 rc4;
    fz_arc4_init(&rc4, digest, 5);
    fz_arc4_encrypt(&rc4, user, kPasswordPad, 32);
    // Changing each byte of /U makes the check for "" fail, while the key and the stream stay as
    // they were.
    if (!emptyUserPassword)
        for (int i = 0; i < 32; ++i) user[i] ^= 0x5a;

    // Object 4 is the content stream: its key is the file key with the object number and gen.
    unsigned char objectKey[10];
    memcpy(objectKey, digest, 5);
    // Three bytes of object number, low first, then two of generation. Moving the content stream
    // to another object number means changing this too.
    objectKey[5] = 4;
    objectKey[6] = objectKey[7] = objectKey[8] = objectKey[9] = 0;
    unsigned char streamKey[16];
    fz_md5_init(&md5);
    fz_md5_update(&md5, objectKey, 10);
    fz_md5_final(&md5, streamKey);
    std::string data = content;
    // Started afresh because encrypting /U advanced the cipher's state. The key is 10 bytes: the
    // file key's 5 plus the 5 added.
    fz_arc4_init(&rc4, streamKey, 10);
    fz_arc4_encrypt(&rc4, reinterpret_cast<unsigned char*>(&data[0]), reinterpret_cast<const unsigned char*>(content.data()),
                    content.size());

    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
        streamObject(data),
        "<< /Filter /Standard /V 1 /R 2 /Length 40 /P " + std::to_string(permissions) + " /O " + hex(owner, 32) +
            " /U " + hex(user, 32) + " >>",
    };
    // The first /ID string must be the one hashed into the file key.
    return pdfFromObjects(objects, "/Root 1 0 R /Encrypt 5 0 R /ID [" + hex(id, 16) + " " + hex(id, 16) + "]");
}

std::string writeFixture(const std::string& name, const std::string& bytes) {
    std::string path = testBaseFolder() + "/" + name;
    // Binary mode keeps the bytes exact; the stream closes on return, before the caller opens the
    // path.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
}

const uint32_t* drawnFrame(PGPDF* view, int& stride) {
    FZScreen::startDirectList();
    FZScreen::clear(0xff000000, 1);
    try {
        view->renderContent();
    } catch (...) {
        // Closes the list before passing the exception on, so that a test which catches it can
        // draw again.
        FZScreen::endAndDisplayList();
        throw;
    }
    FZScreen::endAndDisplayList();
    // Comes before the read below, which takes the displayed frame.
    FZScreen::swapBuffers();
    return pagrelHostDisplayedFrame(&stride);
}

void snapshot(const char* name) {
    const char* dir = getenv("PAGREL_SNAPSHOT_DIR");
    // An empty value counts as unset.
    if (!dir || !*dir) return;
    pagrelHostSnapshot((std::string(dir) + "/" + name + ".png").c_str());
}
