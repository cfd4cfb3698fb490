/*
 * Plays long random button scripts into a separate program and records its crashes, its hangs and
 * its heap readings. The run first fills a folder with generated documents, from ordinary to
 * damaged, and draws the whole list of presses from a seed. It then writes the presses not yet
 * played as a script, starts the program on it in a child process, and afterwards reads the trace
 * file to learn how far the script got and what the heap readings were. When a run ends before its
 * script does, the next one carries on past that place with the saved files as they were left,
 * until the lines or the permitted finds run out.
 */
#include "soak.h"

#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "e2e_support.h"
#include "mudocfixtures.h"
#include "pdfwriter.h"
#include "zipwriter.h"

namespace fs = std::filesystem;

namespace soak {

namespace {

// Joined onto the stick's folder; user.xml and bookmark.xml are read from here before each run.
const std::string kHome = "/PSP/GAME/PAGREL";

// /Length counts the data alone, not the line feed put before endstream. `entries` goes straight
// after the number, so it has to begin with a space.
std::string pdfStream(const std::string& data, const std::string& entries = "") {
    return "<< /Length " + std::to_string(data.size()) + entries + " >>\nstream\n" + data + "\nendstream";
}

// `pages` pages of a line of text each, an uncompressed picture of `imageSide` pixels over each
// when it is not 0, `pageExtra` in each page's dictionary and, with `outline`, an outline
// naming every page.
std::string pdfPages(int pages, int imageSide = 0, const std::string& pageExtra = "", bool outline = false) {
    // Object numbers are places in this vector plus one: 1 is the catalog, 2 the page tree, 3 the
    // font. The first two stay empty until the end because they name objects whose numbers are not
    // known yet.
    std::vector<std::string> objects = {"", "", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    std::vector<int> pageObjects;
    for (int p = 1; p <= pages; ++p) {
        // The number the page's dictionary will get. Its content must follow as page + 1 and its
        // picture as page + 2, so the order of the push_back calls below is fixed. With pictures
        // the pages are objects 4, 7, 10; without them 4, 6, 8.
        int page = int(objects.size()) + 1;
        pageObjects.push_back(page);
        kids += std::to_string(page) + " 0 R ";
        std::string content = "1 0 0 rg 0 742 100 100 re f\nBT /F1 36 Tf 150 600 Td (Page " + std::to_string(p) +
                              ") Tj ET\nBT /F1 11 Tf 60 500 Td (The quick brown fox jumps over the lazy dog.) Tj ET\n";
        std::string resources = "/Font << /F1 3 0 R >>";
        if (imageSide) {
            content += "q 400 0 0 400 100 50 cm /Im Do Q\n";
            resources += " /XObject << /Im " + std::to_string(page + 2) + " 0 R >>";
        }
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " +
                          std::to_string(page + 1) + " 0 R /Resources << " + resources + " >> " + pageExtra + " >>");
        objects.push_back(pdfStream(content));
        if (imageSide) {
            std::string data(size_t(imageSide) * imageSide * 3, 0);
            // The page number shifts the pattern, so neighbouring pages hold different picture
            // data.
            for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7 + size_t(p) * 13) & 0xff);
            objects.push_back(pdfStream(data, " /Type /XObject /Subtype /Image /Width " + std::to_string(imageSide) +
                                                  " /Height " + std::to_string(imageSide) +
                                                  " /ColorSpace /DeviceRGB /BitsPerComponent 8"));
        }
    }
    std::string catalog = "<< /Type /Catalog /Pages 2 0 R";
    if (outline) {
        // The outline's root comes after all pages and its entries directly after it. For 20 pages
        // without pictures there are 43 objects by now, so the root is 44 and the entries are 45
        // to 64.
        int root = int(objects.size()) + 1;
        catalog += " /Outlines " + std::to_string(root) + " 0 R";
        objects.push_back("<< /Type /Outlines /First " + std::to_string(root + 1) + " 0 R /Last " +
                          std::to_string(root + pages) + " 0 R /Count " + std::to_string(pages) + " >>");
        for (int p = 0; p < pages; ++p) {
            int item = root + 1 + p;
            // The destination is the page's top left corner, 842 being the page height; a zoom of
            // 0 keeps the reader's current one.
            std::string entry = "<< /Title (Chapter " + std::to_string(p + 1) + ") /Parent " + std::to_string(root) +
                                " 0 R /Dest [" + std::to_string(pageObjects[p]) + " 0 R /XYZ 0 842 0]";
            // The entries form a doubly linked list, so the first has no /Prev and the last no
            // /Next.
            if (p > 0) entry += " /Prev " + std::to_string(item - 1) + " 0 R";
            if (p + 1 < pages) entry += " /Next " + std::to_string(item + 1) + " 0 R";
            objects.push_back(entry + " >>");
        }
    }
    objects[0] = catalog + " >>";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return pdfFromObjects(objects, "/Root 1 0 R");
}

// Exactly `bytes` bytes of readable ASCII text, the same on every call, with the last word cut
// where the size falls.
std::string prose(size_t bytes) {
    static const char* words[] = {"the", "reader", "turns", "a", "page", "of", "small", "print", "and",
                                  "finds", "another", "long", "sentence", "waiting", "there,", "patiently."};
    std::string out;
    for (size_t i = 0; out.size() < bytes; ++i) {
        // 7 has no common factor with 16, so the steps pass through all the words, and i / 13
        // shifts the sequence now and then so that it does not simply repeat every 16 words.
        out += words[(i * 7 + i / 13) % 16];
        // A line feed follows every 97th word, which gives long lines that a reader has to wrap.
        out += (i % 97 == 96) ? "\n" : " ";
    }
    out.resize(bytes);
    return out;
}

// High byte first, as PalmDB wants its numbers; the second cast keeps just the low 8 bits.
void put16(std::string& s, unsigned v) {
    s += char(v >> 8);
    s += char(v);
}

void put32(std::string& s, uint32_t v) {
    put16(s, v >> 16);
    put16(s, v & 0xffff);
}

// A PalmDB "TEXt"/"REAd" book of `text` in records of 4096 bytes. PalmDOC compression leaves the
// bytes 0x09..0x7f as they are, so plain prose is a compressed record too.
std::string palmBook(const std::string& text, int compression) {
    std::vector<std::string> records;
    for (size_t at = 0; at < text.size(); at += 4096) records.push_back(text.substr(at, 4096));
    std::string s = "Soak book";
    // The name field and the header fields after it stay zero up to byte 60, where the type and
    // creator must stand.
    s.resize(60, '\0');
    s += "TEXtREAd";
    s += std::string(8, '\0');
    // Record 0 describes the book and is counted here, while the count stored inside it is of the
    // text records alone.
    unsigned n = unsigned(records.size()) + 1;
    put16(s, n);
    // The header takes 78 bytes and each entry of the record list 8, so this is where record 0
    // starts. For 120000 bytes of text there are 30 text records, n is 31 and the offset is 326.
    uint32_t offset = 78 + 8 * n;
    std::string data;
    put16(data, unsigned(compression));
    put16(data, 0);
    put32(data, uint32_t(text.size()));
    put16(data, unsigned(records.size()));
    put16(data, 4096);
    put32(data, 0);
    std::vector<uint32_t> offsets{offset};
    for (const std::string& r : records) {
        // Taken before the record is appended, so it is the record's start. Record 0 is 16 bytes
        // long, which puts the first text record at offset + 16.
        offsets.push_back(offset + uint32_t(data.size()));
        data += r;
    }
    for (uint32_t o : offsets) {
        put32(s, o);
        put32(s, 0);
    }
    return s + data;
}

// Bytes without structure, yet the same in every run, since the generator starts from a fixed
// number.
std::string noise(size_t bytes) {
    std::string out(bytes, 0);
    uint32_t x = 12345;
    for (char& c : out) {
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of such a generator repeat after a short
        // period.
        c = char(x >> 24);
    }
    return out;
}

void put(const std::string& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    e2e::writeFile(folder + "/" + name, bytes);
}

// Every input of the fuzz corpus of `target`, as a file named for its kind.
void copyCorpus(const std::string& sourceDir, const std::string& target, const std::string& folder,
                const std::string& extension) {
    fs::path corpus = fs::path(sourceDir) / "fuzz" / "corpus" / target;
    // Without a corpus for this target nothing is copied and the soak goes on with the generated
    // documents.
    if (!fs::is_directory(corpus)) return;
    for (const fs::directory_entry& e : fs::directory_iterator(corpus)) {
        if (!e.is_regular_file()) continue;
        std::string bytes = e2e::readFile(e.path().string());
        std::string name = e.path().stem().string();
        std::string ext = extension;
        if (target == "ebook") {
            // The e-book target's first byte picks the file's name, the rest is the file.
            static const char* const kExtensions[] = {".epub", ".cbz", ".xps", ".png", ".zip", ""};
            if (bytes.empty()) continue;
            // The cast keeps bytes from 0x80 up from giving a negative index. A first byte of 97
            // leaves 1 and so names the file .cbz.
            ext = kExtensions[static_cast<unsigned char>(bytes[0]) % 6];
            bytes.erase(0, 1);
        }
        put(folder, name + ext, bytes);
    }
}

}  // namespace

// Fills `folder` with one subfolder per kind of document. The names tell what is special about a
// file, and several are damaged on purpose: the program has to survive opening them, not show
// them.
void writeDocuments(const std::string& folder, const std::string& sourceDir) {
    std::string pdf = folder + "/pdf", books = folder + "/books", comics = folder + "/comics",
                pictures = folder + "/pictures", text = folder + "/text", hostile = folder + "/hostile";
    put(pdf, "twelve pages.pdf", pdfPages(12));
    put(pdf, "pictures.pdf", pdfPages(6, 300));
    put(pdf, "turned.pdf", pdfPages(3, 0, "/Rotate 90"));
    put(pdf, "contents.pdf", pdfPages(20, 0, "", true));
    // 14400 points are 200 inches a side, so a bitmap of the whole page at any normal scale would
    // be enormous.
    put(pdf, "huge page.pdf",
        pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] /Contents 4 0 R >>",
                        pdfStream("1 0 0 rg 0 14300 100 100 re f\n0 0 1 rg 7000 7000 400 400 re f\n")},
                       "/Root 1 0 R"));
    std::string table = pdfPages(3);
    // The search starts at the table, so nothing in the page streams can be taken for an entry.
    size_t xref = table.find("xref\n");
    // Changes the last digit of each object's offset by 5 and keeps it a digit: 3 becomes 8 and 7
    // becomes 2. The file keeps its length and the table its form, but each entry points 5 bytes
    // away from its object.
    for (size_t at = table.find(" 00000 n", xref); at != std::string::npos; at = table.find(" 00000 n", at + 1))
        table[at - 1] = char(table[at - 1] + 5 > '9' ? table[at - 1] - 5 : table[at - 1] + 5);
    put(pdf, "broken table.pdf", table);
    // The page tree claims two pages and lists one, so asking for the second finds nothing.
    put(pdf, "missing page.pdf",
        pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
                        pdfStream("1 0 0 rg 0 742 100 100 re f\n")},
                       "/Root 1 0 R"));
    put(pdf, "garbage.pdf", "%PDF-1.4\n" + std::string(2000, '\x9c'));
    // The cross-reference table and trailer stand at a PDF's end, so this half has neither.
    put(pdf, "cut in half.pdf", pdfPages(8).substr(0, pdfPages(8).size() / 2));
    put(pdf, "no pages.pdf",
        pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, "/Root 1 0 R"));

    std::vector<EpubChapter> chapters = {
        {"One", numberedParagraphs(1, 40)}, {"Two", numberedParagraphs(2, 40)}, {"Three", numberedParagraphs(3, 40)}};
    put(books, "book.epub", epubOf(chapters));
    put(books, "pictured.epub",
        epubOf({{"Pictured", "<p>Above the picture.</p><img src=\"pic.png\" alt=\"pic\"/><p>Below it.</p>"}},
               {ZipEntry{"pic.png", pngPicture(600, 400, 0x3366cc)}}));
    std::string cut = epubOf(chapters);
    // A zip's central directory is at its end, so the first half lacks it.
    put(books, "cut.epub", cut.substr(0, cut.size() / 2));
    // The chapter unpacks to 1 GiB of zeros from a small file, which tests that sizes are limited
    // while unpacking.
    put(books, "bomb.epub",
        zipOf({{"mimetype", "application/epub+zip"}, deflatedZeros("OEBPS/one.xhtml", size_t(1) << 30)}));
    put(books, "book.fb2",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">"
        "<description><title-info><book-title>Soak</book-title></title-info></description><body>"
        "<section><title><p>First</p></title><p>" +
            prose(30000) + "</p><empty-line/><p><emphasis>Emphasis</emphasis> and <strong>strong</strong>.</p></section>"
                           "</body></FictionBook>\n");
    put(books, "book.pdb", palmBook(prose(120000), 1));
    put(books, "packed.pdb", palmBook(prose(120000), 2));
    std::string shortPalm = palmBook(prose(20000), 2);
    // Nine tenths of 20142 bytes is 18127, which falls inside the fifth and last text record: the
    // header and record list are whole, but the last record ends early.
    put(books, "cut.pdb", shortPalm.substr(0, shortPalm.size() * 9 / 10));

    put(comics, "comic.cbz", cbzOf(8, {0xff0000, 0x00ff00, 0x0000ff}));
    put(comics, "pages.xps", xpsOf(5));

    put(pictures, "tall.png", pngPicture(1200, 1600, 0x00ff00));
    put(pictures, "photo.jpg", jpegPicture(800, 600, 0x3366cc));
    put(pictures, "noise.jpg", noisyJpegPicture(1000, 1000, 7));
    put(pictures, "huge.png", pngPicture(4000, 3000, 0x00ff00));

    put(text, "prose.txt", prose(200000));
    put(text, "long prose.txt", prose(4 << 20));
    put(text, "page.html",
        "<html><head><title>Page</title></head><body><h1>Title</h1><p>" + prose(20000) +
            "</p><ul><li>one</li><li>two</li></ul><p>&amp; &lt; &gt; &#x263A;</p></body></html>");
    put(text, "empty.txt", "");
    // One MiB of empty lines, the most lines a text of this size can have.
    put(text, "line feeds.txt", std::string(1 << 20, '\n'));
    put(text, "noise.bin", noise(256 << 10));

    copyCorpus(sourceDir, "pdf", hostile + "/pdf", ".pdf");
    copyCorpus(sourceDir, "palmdoc", hostile + "/palmdoc", ".pdb");
    // The extension is left empty because copyCorpus picks one for each e-book input itself.
    copyCorpus(sourceDir, "ebook", hostile + "/ebook", "");
    copyCorpus(sourceDir, "pngfile", hostile + "/pictures", ".png");
}

// Makes `presses` turns, each ending in a release. Within one build the same seed and anyButton
// give the same presses; heapEvery draws no random numbers, so changing it only moves the heap
// lines. Without anyButton, start and cross are never drawn by weight.
std::vector<Line> randomPresses(unsigned seed, int presses, int heapEvery, bool anyButton) {
    std::mt19937 random(seed);
    // `n` must be above 0. The result runs from 0 to n - 1.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // The program's buttons, the more common ones drawn more often; the system's own (home,
    // hold, note) and the exit request are left to the system.
    struct Weighted {
        const char* button;
        int weight;
    };
    static const Weighted kButtons[] = {{"up", 12},      {"down", 12},    {"left", 10},    {"right", 10},
                                        {"circle", 12},  {"cross", 10},   {"triangle", 7}, {"square", 6},
                                        {"ltrigger", 6}, {"rtrigger", 6}, {"select", 3},   {"start", 1}};
    auto weight = [&](const Weighted& w) {
        // A weight of 0 takes a button out of the draw without a second table.
        return anyButton || (strcmp(w.button, "start") != 0 && strcmp(w.button, "cross") != 0) ? w.weight : 0;
    };
    int total = 0;
    for (const Weighted& w : kButtons) total += weight(w);
    // Walks the table, taking off each weight until the pick falls inside one. A pick of 30 loses
    // 12 for up and 12 for down, and the 6 left is below 10, so it is left. A weight of 0 can
    // never match, and since the pick is below the total the walk always ends on a button.
    auto button = [&]() {
        int pick = below(total);
        for (const Weighted& w : kButtons) {
            if (pick < weight(w)) return std::string(w.button);
            pick -= weight(w);
        }
        return std::string("circle");
    };
    std::vector<Line> lines;
    for (int p = 0; p < presses; ++p) {
        // Comes after the previous turn's release, so the reading is taken with no button held. It
        // has 0 samples, which run relies on when it matches lines to the trace.
        if (heapEvery > 0 && p > 0 && p % heapEvery == 0) lines.push_back({"heap", 0});
        int kind = below(100);
        if (kind < 4) {
            // Held long enough to repeat.
            int samples = 10 + below(50);
            lines.push_back({std::to_string(samples) + " " + button(), samples});
        } else if (kind < 6) {
            // Two buttons at once; both draws may give the same one.
            lines.push_back({"1 " + button() + " " + button(), 1});
        } else if (kind < 9) {
            int samples = 5 + below(25);
            lines.push_back({std::to_string(samples) + " nub=" + std::to_string(below(256)) + "," +
                                 std::to_string(below(256)),
                             samples});
        } else if (kind == 9 && below(10) == 0) {
            lines.push_back({"suspend", 0});
            lines.push_back({"1 " + button(), 1});
        } else if (!anyButton && kind == 10) {
            // With start out of the weighted draw, this is the one way it is pressed, and circle
            // always follows it. Such a turn counts as two presses in the report.
            lines.push_back({"1 start", 1});
            lines.push_back({"1", 1});
            lines.push_back({"1 circle", 1});
        } else {
            lines.push_back({"1 " + button(), 1});
        }
        // Without a release between them, two turns with the same button would be one long hold.
        lines.push_back({"1", 1});
    }
    return lines;
}

namespace {

// Presses: the lines that hold a button or the nub, each followed by its release.
bool isPress(const Line& line) {
    return line.samples > 0 && line.text != "1";
}

// A hung run keeps status -1 and signal 0 although it was killed, so `hung` has to be looked at
// first.
struct Outcome {
    int status = -1;  // the exit status, or -1
    int signal = 0;
    bool hung = false;
};

// Runs the program until it ends, or until its trace has not grown for `stallSeconds`.
Outcome runProgram(const Settings& s, const std::vector<std::string>& env, const std::string& trace,
                   const std::string& out, const std::string& err) {
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(o, 1);
        dup2(e, 2);
        dup2(in, 0);
        // putenv keeps the pointer it is given, hence the copy, which lasts until execl replaces
        // the process. A later entry replaces an earlier one of the same name.
        for (const std::string& entry : env) putenv(strdup(entry.c_str()));
        execl(s.program.c_str(), s.program.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; the caller then sees status 127. _exit leaves the
        // parent's buffered output, copied by fork, unwritten.
        _exit(127);
    }
    Outcome outcome;
    // No real size is -1, so the first look always counts as growth and starts the clock.
    off_t lastSize = -1;
    time_t lastGrowth = time(nullptr);
    int status = 0;
    for (;;) {
        // Checked before the trace, so a program that has already ended is not taken for a hung
        // one.
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        struct stat st;
        // A trace that does not exist yet counts as empty, so a program that never writes one is
        // stopped as well.
        off_t size = stat(trace.c_str(), &st) == 0 ? st.st_size : 0;
        if (size != lastSize) {
            lastSize = size;
            // time counts whole seconds; with the strict comparison below, the trace has stood
            // still for at least the full stallSeconds.
            lastGrowth = time(nullptr);
        } else if (time(nullptr) - lastGrowth > s.stallSeconds) {
            outcome.hung = true;
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait is short, and it collects the child so that
            // no zombie is left.
            waitpid(pid, &status, 0);
            return outcome;
        }
        usleep(200000);
    }
    if (WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

std::string tail(const std::string& text, size_t bytes) {
    return text.size() > bytes ? text.substr(text.size() - bytes) : text;
}

}  // namespace

// Each pass of the loop is one start of the program and moves `next` on by at least one line, so
// the loop ends even if every run fails at once. The documents and user.xml are written once,
// before the first run; later runs find what the earlier ones left.
Report run(const Settings& s) {
    Report report;
    std::string stick = s.work + "/stick", home = stick + kHome;
    fs::create_directories(home);
    writeDocuments(stick, s.sourceDir);
    e2e::writeFile(home + "/user.xml",
                   "<user><options><set option=\"lastFolder\" value=\"ms0:/\" /></options></user>\n");
    std::vector<Line> lines = randomPresses(s.seed, s.presses, s.heapEvery, s.anyButton);
    std::string scriptFile = s.work + "/script", trace = s.work + "/trace", out = s.work + "/out",
                err = s.work + "/err";
    std::vector<std::string> env = {"PAGREL_HEADLESS=1", "PAGREL_MS0=" + stick, "PAGREL_INPUT=" + scriptFile,
                                    "PAGREL_TRACE=" + trace};
    // Put last, so the caller's entries win over those above.
    env.insert(env.end(), s.environment.begin(), s.environment.end());

    size_t next = 0;
    while (next < lines.size() && static_cast<int>(report.finds.size()) < s.maxFinds) {
        // The kept files this run starts with, for replaying a find.
        std::string keptUser = e2e::readFile(home + "/user.xml"), keptMarks = e2e::readFile(home + "/bookmark.xml");
        // From the start screen's menu to the file chooser, where the presses begin.
        std::string script = "1\nheap\n1 circle\n1\n";
        for (size_t i = next; i < lines.size(); ++i) script += lines[i].text + "\n";
        script += "heap\n";
        e2e::writeFile(scriptFile, script);
        // An old trace would be mistaken for this run's, both by the stall check and by the
        // reading below.
        unlink(trace.c_str());
        Outcome outcome = runProgram(s, env, trace, out, err);
        ++report.runs;

        // How far the program got: its samples after the first, and its heap readings.
        std::string traced = e2e::readFile(trace);
        std::istringstream in(traced);
        // The opening's three samples bring this to 0, so afterwards it counts samples of `lines`
        // alone. It stays negative if the program ended before that.
        long long samples = -3;
        std::vector<long long> heap;
        bool ended = false;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 7, "sample ") == 0) ++samples;
            long long bytes;
            if (sscanf(line.c_str(), "heap %lld bytes in use", &bytes) == 1) heap.push_back(bytes);
            if (line == "script end") ended = true;
        }
        size_t first = next;
        long long pressesBefore = report.presses, runPresses = 0;
        // Where each heap reading was taken, counted in presses over all runs: the opening's
        // reading first, then one for each heap line passed, then the closing one.
        std::vector<long long> heapAt = {pressesBefore};
        // Spends the samples on the lines in order. With 12 left, "1 up", "1" and "30 down" bring
        // it to 11, 10 and -20, so a hold that was cut short still counts as a press. Lines of 0
        // samples are passed even when none are left, because the trace's sample count cannot show
        // whether they were reached.
        for (long long left = samples; next < lines.size() && (left > 0 || lines[next].samples == 0); ++next) {
            if (lines[next].text == "heap") heapAt.push_back(pressesBefore + runPresses);
            left -= lines[next].samples;
            runPresses += isPress(lines[next]);
        }
        // The line the run ended in is left out, and a run that took nothing does not start the
        // next one at the same place.
        if (!ended && next < lines.size()) ++next;
        if (next == first) ++next;
        report.presses += runPresses;
        heapAt.push_back(report.presses);
        // A run that ended early has fewer readings than places, and those it has still pair up
        // from the front. The min covers the opposite case by using the last place.
        for (size_t i = 0; i < heap.size(); ++i) report.heap.push_back({heapAt[std::min(i, heapAt.size() - 1)], heap[i]});
        // The first reading comes before any press, so these values compare fresh starts of the
        // program with one another.
        if (!heap.empty()) report.runStarts.push_back({pressesBefore, heap.front()});
        // Two readings are needed for the first and last to differ in time. This run's were just
        // appended, so with 12 in the report and 5 from this run, its first is at index 7.
        if (runPresses > report.longestRunPresses && heap.size() >= 2) {
            report.longestRunPresses = runPresses;
            report.longestRunFirst = report.heap[report.heap.size() - heap.size()];
            report.longestRunLast = report.heap.back();
        }

        std::string what;
        // The order matters: hung and signalled runs both have status -1 and would otherwise be
        // called a crash by status.
        if (outcome.hung) {
            what = "hang (the trace stood still for " + std::to_string(s.stallSeconds) + " s)";
        } else if (outcome.signal) {
            what = "killed by signal " + std::to_string(outcome.signal);
        } else if (outcome.status != 0) {
            what = "crash (status " + std::to_string(outcome.status) + ")";
        }
        if (s.log) {
            std::string readings = heap.empty() ? "none" : std::to_string(heap.front()) + " .. " + std::to_string(heap.back());
            fprintf(s.log, "run %d: %lld presses from script line %zu, %s; heap %s bytes\n", report.runs, runPresses,
                    first, what.empty() ? (ended ? "the script ended" : "the program left through its menu") : what.c_str(),
                    readings.c_str());
            // Runs can take long, so each line is written out at once.
            fflush(s.log);
        }
        // An exit with status 0 before the script's end is no find; the program is simply started
        // again with the remaining lines.
        if (!what.empty()) {
            std::string folder = s.work + "/finds/" + std::to_string(report.finds.size() + 1);
            fs::create_directories(folder);
            // The whole script is kept, opening included, so it can be replayed with the saved
            // files beside it. It runs on past the failure; the sample count in `what` tells where
            // that was.
            e2e::writeFile(folder + "/script", script);
            e2e::writeFile(folder + "/user.xml", keptUser);
            if (!keptMarks.empty()) e2e::writeFile(folder + "/bookmark.xml", keptMarks);
            e2e::writeFile(folder + "/err", tail(e2e::readFile(err), 20000));
            e2e::writeFile(folder + "/trace-tail", tail(traced, 4000));
            // The count can be below 0 when the program failed during the opening, and is then
            // given as 0.
            e2e::writeFile(folder + "/what", what + " after " + std::to_string(std::max(samples, 0ll)) +
                                                 " samples of its script (run " + std::to_string(report.runs) + ")\n");
            report.finds.push_back({what, folder});
        }
        // Comes after the find is stored, so a failure on the way out, with the script already
        // finished, is still reported.
        if (ended) break;
    }
    return report;
}

}  // namespace soak
