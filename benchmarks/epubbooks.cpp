/*
 * Makes three EPUB books for the benchmarks and adds the ones listed in PAGREL_BENCH_EPUBS. Text,
 * class rules and screenshots come from a small seeded generator, which the helpers take by
 * reference, so each draw shifts whatever is drawn after it. The chapter builders only write
 * references to images, style classes and fonts; the two book builders must put files of the same
 * names into the archive. The finished bytes are written to the folder, and the list is built once
 * per process.
 */
#include "epubbooks.h"

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "mudocfixtures.h"
#include "zipwriter.h"

namespace {

// Deterministic, so that every run lays out the same books.
struct Random {
    // The seed at first, then the whole state: two generators with equal seeds give equal books.
    unsigned state;
    // Gives a value in 0..below-1; `below` must not be 0. The low eight bits are dropped because
    // in a generator of this kind they repeat after short cycles. Seed 30 steps to 3040698623,
    // which shifts down to 11877728; modulo 16 that is 0, so the first sentence of the pandoc book
    // has six words.
    unsigned next(unsigned below) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % below;
    }
};

// Callers also pick from fixed parts of the table: indexes 0 to 19, 0 to 29, and 80 to 89 ("call"
// to "configuration"). It must keep at least 90 words, and each must start with a lower-case ASCII
// letter, since sentence capitalises by arithmetic.
const char* const kWords[] = {"the", "of", "and", "a", "to", "in", "is", "that", "it", "was", "for", "on", "are",
                              "with", "as", "his", "they", "be", "at", "one", "have", "this", "from", "or", "had",
                              "by", "word", "but", "what", "some", "we", "can", "out", "other", "were", "all",
                              "there", "when", "up", "use", "your", "how", "said", "each", "which", "their",
                              "time", "will", "way", "about", "many", "then", "them", "would", "write", "like",
                              "so", "these", "her", "long", "make", "thing", "see", "him", "two", "has", "look",
                              "more", "day", "could", "come", "did", "number", "sound", "most", "people", "over",
                              "know", "water", "than", "call", "first", "who", "may", "down", "side", "been",
                              "now", "find", "configuration", "package", "administrator", "repository",
                              "network", "installation", "distribution", "extraordinary", "conversation",
                              "afternoon", "remembered", "understanding", "immediately", "neighbourhood"};

// Makes 6 to 21 words, the first capitalised, with a full stop. About one word in nine is followed
// by a comma, but not the last, which would give ",.".
std::string sentence(Random& r) {
    int words = 6 + int(r.next(16));
    std::string s;
    for (int w = 0; w < words; ++w) {
        std::string word = kWords[r.next(sizeof kWords / sizeof kWords[0])];
        if (w == 0) word[0] = char(word[0] - 'a' + 'A');
        s += (w ? " " : "") + word;
        if (w + 1 < words && r.next(9) == 0) s += ",";
    }
    return s + ".";
}

// Joins the sentences with single spaces; a count of 0 gives an empty string and draws nothing.
std::string prose(Random& r, int sentences) {
    std::string p;
    for (int k = 0; k < sentences; ++k) p += (k ? " " : "") + sentence(r);
    return p;
}

// A screenshot: a title bar, then lines of grey "words" on a light window, which compress about
// as well as a real one.
std::string screenshot(int width, int height, unsigned seed) {
    // Three bytes per pixel, red, green and blue, rows from the top with no padding.
    std::vector<unsigned char> px(size_t(width) * height * 3, 0xee);
    Random r = {seed};
    for (int y = 0; y < height; ++y) {
        unsigned char* row = &px[size_t(y) * width * 3];
        if (y < 24) {
            for (int x = 0; x < width; ++x) {
                row[3 * x] = 0x30;
                row[3 * x + 1] = 0x50;
                row[3 * x + 2] = 0x90;
            }
            continue;
        }
        // Below the 24 rows of the title bar, lines repeat every 16 rows: ten with words, then six
        // left blank. Rows 24 to 33 are drawn, 34 to 39 are not.
        if ((y - 24) % 16 >= 10) continue;
        // A word is 3 to 42 pixels wide and the gap after it 4 to 9, within margins of 8 pixels.
        // Each pixel row draws its own words, so the rows of one line do not match.
        for (int x = 8; x < width - 8;) {
            int run = 3 + int(r.next(40));
            // The second test cuts a word at the right margin. About half of its pixels are
            // darkened, to grey 0x20, 0x50 or 0x80; the others keep the background.
            for (int k = 0; k < run && x + k < width - 8; ++k)
                if (r.next(2)) row[3 * (x + k)] = row[3 * (x + k) + 1] = row[3 * (x + k) + 2] = 0x20 + 0x30 * r.next(3);
            x += run + 4 + int(r.next(6));
        }
    }
    return pngOfRgb(width, height, px);
}

// An ornament: a band of dots and a line, the same few bytes wherever it is used.
std::string ornament(int width, int height) {
    std::vector<unsigned char> px(size_t(width) * height * 3, 0xff);
    // The image is divided into cells of 6 by 6 pixels, and a cell whose column and row add up to
    // a multiple of 5 has a 3 by 3 dot in its top left corner. The dots so fall on diagonals: in
    // row 0 they are in columns 0, 5 and 10, in row 1 in columns 4 and 9. The line crosses at half
    // the height.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((y == height / 2) || ((x / 6 + y / 6) % 5 == 0 && (x % 6) < 3 && (y % 6) < 3))
                px[(size_t(y) * width + x) * 3] = px[(size_t(y) * width + x) * 3 + 1] =
                    px[(size_t(y) * width + x) * 3 + 2] = 0x40;
    return pngOfRgb(width, height, px);
}

// Pandoc's own stylesheet for EPUB and its highlighting of code, in the same manner.
std::string pandocStylesheet() {
    std::string css =
        "@charset \"UTF-8\";\n"
        "body { margin: 5%; text-align: justify; font-size: medium; }\n"
        "code { font-family: monospace; }\n"
        "h1, h2, h3, h4, h5, h6 { text-align: left; }\n"
        "h1.title { } h2.author { } h3.date { }\n"
        "nav#toc ol, nav#landmarks ol { padding: 0; margin-left: 1em; }\n"
        "nav#toc ol li, nav#landmarks ol li { list-style-type: none; margin: 0; padding: 0; }\n"
        "a.footnote-ref { vertical-align: super; }\n"
        "em, em em em, em em em em em { font-style: italic; }\n"
        "em em, em em em em { font-style: normal; }\n"
        "code { white-space: pre-wrap; }\n"
        "span.smallcaps { font-variant: small-caps; }\n"
        "span.underline { text-decoration: underline; }\n"
        "q { quotes: \"\\201C\" \"\\201D\" \"\\2018\" \"\\2019\"; }\n"
        "div.column { display: inline-block; vertical-align: top; width: 50%; }\n"
        "div.hanging-indent { margin-left: 1.5em; text-indent: -1.5em; }\n"
        "ul.task-list { list-style: none; }\n"
        "pre > code.sourceCode { white-space: pre; position: relative; }\n"
        "pre > code.sourceCode > span { display: inline-block; line-height: 1.25; }\n"
        "pre > code.sourceCode > span:empty { height: 1.2em; }\n"
        ".sourceCode { overflow: visible; }\n"
        "code.sourceCode > span { color: inherit; text-decoration: inherit; }\n"
        "div.sourceCode { margin: 1em 0; }\n"
        "pre.sourceCode { margin: 0; }\n"
        "pre.numberSource code { counter-reset: source-line 0; }\n"
        "pre.numberSource code > span { position: relative; left: -4em; counter-increment: source-line; }\n"
        "div.sourceCode { background-color: #f8f8f8; }\n"
        "table { margin: 1em 0; border-collapse: collapse; }\n"
        "th, td { padding: 0.2em 0.5em; border-bottom: 1px solid #999; }\n"
        "figure { margin: 1em 0; text-align: center; }\n"
        "figcaption { font-size: 90%; font-style: italic; }\n"
        "img { max-width: 100%; }\n"
        "blockquote { margin: 1em 2em; font-style: italic; }\n";
    const char* const tokens[] = {"al", "an", "at", "bn", "bu", "cf", "ch", "cn", "co", "cv", "do", "dt", "dv",
                                  "er", "ex", "fl", "fu", "im", "in", "kw", "op", "ot", "pp", "sc", "ss", "st",
                                  "va", "vs", "wa"};
    const char* const colours[] = {"#7d9029", "#40a070", "#4070a0", "#06287e", "#902000", "#bc7a00", "#008000",
                                   "#ba2121", "#880000", "#60a0b0"};
    // Colour, weight and slant repeat with periods of 10, 3 and 4, so the rules differ without any
    // random draw. For "cv", k is 9: the last colour, bold as 9 % 3 is 0, and italic as 9 % 4 is
    // 1.
    int k = 0;
    for (const char* t : tokens) {
        css += std::string("code span.") + t + " { color: " + colours[k % 10] + ";" +
               (k % 3 == 0 ? " font-weight: bold;" : "") + (k % 4 == 1 ? " font-style: italic;" : "") + " }\n";
        ++k;
    }
    return css;
}

// Writes 3 to 10 lines, each a span with its own id and a link to itself, then a command, an
// option and a quoted word. The ids are built from `id`, so it must differ between the listings of
// a chapter.
std::string codeListing(Random& r, int id) {
    const char* const commands[] = {"apt", "systemctl", "grep", "ls", "cat", "dpkg", "echo", "mount"};
    std::string code = "<div class=\"sourceCode\" id=\"cb" + std::to_string(id) + "\"><pre class=\"sourceCode bash\">"
                       "<code class=\"sourceCode bash\">";
    int lines = 3 + int(r.next(8));
    for (int l = 1; l <= lines; ++l) {
        std::string n = "cb" + std::to_string(id) + "-" + std::to_string(l);
        code += "<span id=\"" + n + "\"><a href=\"#" + n + "\" aria-hidden=\"true\" tabindex=\"-1\"></a>"
                "<span class=\"ex\">" + std::string(commands[r.next(8)]) + "</span> <span class=\"at\">--" +
                kWords[r.next(20)] + "</span> <span class=\"st\">&quot;" + kWords[80 + r.next(10)] +
                "&quot;</span></span>\n";
    }
    return code + "</code></pre></div>\n";
}

// Pandoc cuts a book into chapters at its top headings, so a chapter of a manual is long: here
// twelve sections, three of them with a screenshot.
std::string pandocChapter(Random& r, int chapter) {
    std::string body;
    const int sections = 12;
    for (int s = 1; s <= sections; ++s) {
        body += "<section id=\"sect-" + std::to_string(chapter) + "-" + std::to_string(s) + "\" class=\"level2\">\n<h2>" +
                prose(r, 1) + "</h2>\n";
        // Gives 4 to 8 paragraphs, so `p` stays below 10, which the listing numbers below rely on.
        int paragraphs = 4 + int(r.next(5));
        for (int p = 0; p < paragraphs; ++p) {
            body += "<p>" + prose(r, 3 + int(r.next(5))) + " See <code>/etc/" + kWords[r.next(30)] +
                    ".conf</code> and <em>" + kWords[80 + r.next(10)] + "</em>.</p>\n";
            // Chapter, section and paragraph make up the number: the paragraph with p = 3 in
            // section 12 of chapter 2 gets 2123. Sections reach at most 127 with the paragraph
            // added, so they do not run into the thousands of the chapter.
            if (r.next(5) == 0) body += codeListing(r, chapter * 1000 + s * 10 + p);
        }
        // True for sections 2, 6 and 10. pandocBook makes files for exactly these sections, so a
        // change here or to the file name must be made there too.
        if (s % 4 == 2)
            body += "<figure>\n<img src=\"media/file" + std::to_string(chapter) + "-" + std::to_string(s) +
                    ".png\" alt=\"\" />\n<figcaption>" + prose(r, 1) + "</figcaption>\n</figure>\n";
        // Sections 3, 7 and 11 have a list of five items and a table of six rows, so that layout
        // meets more than plain paragraphs.
        if (s % 4 == 3) {
            body += "<ul>\n";
            for (int i = 0; i < 5; ++i) body += "<li><p>" + prose(r, 1) + "</p></li>\n";
            body += "</ul>\n<table>\n<thead>\n<tr class=\"header\"><th>Option</th><th>Meaning</th></tr>\n</thead>\n<tbody>\n";
            for (int i = 0; i < 6; ++i)
                body += std::string("<tr class=\"") + (i % 2 ? "even" : "odd") + "\"><td><code>-" + kWords[r.next(20)] +
                        "</code></td><td>" + prose(r, 1) + "</td></tr>\n";
            body += "</tbody>\n</table>\n";
        }
        body += "</section>\n";
    }
    return body;
}

// A stylesheet as such converters write it: a class for every distinct style found in the
// source, most of them for paragraphs and spans; with `allFaces`, every face of DejaVu that
// fonts-dejavu-core has, the monospaced ones for code.
std::string generatedStylesheet(Random& r, int classes, bool allFaces) {
    // The font addresses must match the names under which cssHeavyBook packs the files. These
    // three faces are declared in both of its books.
    std::string css = "@font-face { font-family: \"DejaVu Serif\"; src: url(fonts/DejaVuSerif.ttf); }\n"
                      "@font-face { font-family: \"DejaVu Serif\"; font-weight: bold; src: url(fonts/DejaVuSerif-Bold.ttf); }\n"
                      "@font-face { font-family: \"DejaVu Sans\"; src: url(fonts/DejaVuSans.ttf); }\n";
    if (allFaces)
        css += "@font-face { font-family: \"DejaVu Sans\"; font-weight: bold; src: url(fonts/DejaVuSans-Bold.ttf); }\n"
               "@font-face { font-family: \"DejaVu Sans Mono\"; src: url(fonts/DejaVuSansMono.ttf); }\n"
               "@font-face { font-family: \"DejaVu Sans Mono\"; font-weight: bold; "
               "src: url(fonts/DejaVuSansMono-Bold.ttf); }\n"
               "code { font-family: \"DejaVu Sans Mono\", monospace; }\n";
    css += "body { font-family: \"DejaVu Serif\", serif; }\n"
           "h1, h2, h3 { font-family: \"DejaVu Sans\", sans-serif; }\n"
           "html, body, div, p, span { margin: 0; padding: 0; }\n"
                      ".calibre { display: block; font-size: 1em; padding-left: 0; padding-right: 0; "
                      "margin: 0 5pt; }\n.calibre0 { font-variant: small-caps; }\n";
    const char* const aligns[] = {"justify", "left", "center", "right"};
    const char* const sizes[] = {"1em", "0.83333em", "1.125em", "1.29167em", "0.75em", "1.5em"};
    // Numbers run from 1 to `classes`, the range classed draws from. Every fifth class is inline.
    // Each vertical margin is 0 in three cases out of four, otherwise 0 to 11pt, and the indent
    // lies between 0.0em and 1.9em.
    for (int c = 1; c <= classes; ++c) {
        std::string rule = ".calibre" + std::to_string(c) + " { display: " + (c % 5 ? "block" : "inline") +
                           "; font-size: " + sizes[r.next(6)] + "; line-height: 1.2; margin-bottom: " +
                           std::to_string(r.next(4) ? 0 : r.next(12)) + "pt; margin-top: " +
                           std::to_string(r.next(4) ? 0 : r.next(12)) + "pt; text-align: " + aligns[r.next(4)] +
                           "; text-indent: " + std::to_string(r.next(2)) + "." + std::to_string(r.next(10)) + "em";
        if (r.next(4) == 0) rule += "; font-style: italic";
        if (r.next(5) == 0) rule += "; font-weight: bold";
        if (r.next(3) == 0) rule += "; widows: 1; orphans: 1; padding-left: 0; padding-right: 0";
        css += rule + " }\n";
    }
    return css;
}

// Picks one of the numbered classes, 1 to `classes`, which must be above 0. The plain "calibre"
// and "calibre0" are never picked; the chapter names them itself.
std::string classed(Random& r, int classes) {
    return "calibre" + std::to_string(1 + r.next(unsigned(classes)));
}

// Names and terms in scripts that DejaVu lacks, for which MuPDF falls back on fonts of its own.
const char kForeignLine[] =
    "\xe6\x9d\xb1\xe4\xba\xac (T\xc5\x8dky\xc5\x8d), \xe5\x8c\x97\xe4\xba\xac (Beijing), "
    "\xec\x84\x9c\xec\x9a\xb8 (Seoul), \xd8\xa7\xd9\x84\xd9\x82\xd8\xa7\xd9\x87\xd8\xb1\xd8\xa9 (Cairo), "
    "\xe0\xa4\xa6\xe0\xa4\xbf\xe0\xa4\xb2\xe0\xa5\x8d\xe0\xa4\xb2\xe0\xa5\x80 (Delhi), "
    "\xe0\xb8\x81\xe0\xb8\xa3\xe0\xb8\xb8\xe0\xb8\x87\xe0\xb9\x80\xe0\xb8\x97\xe0\xb8\x9e (Bangkok), "
    "\xe1\x83\x97\xe1\x83\x91\xe1\x83\x98\xe1\x83\x9a\xe1\x83\x98\xe1\x83\xa1\xe1\x83\x98 (Tbilisi)";

// Writes an opening ornament and a paragraph that starts in small capitals, then three scenes of 6
// to 9 paragraphs. Nearly every element has a class drawn at random, so the layout has to match
// many different rules against the large stylesheet.
std::string cssHeavyChapter(Random& r, int chapter, int classes, bool foreign) {
    std::string body = "<div class=\"calibre\"><p class=\"" + classed(r, classes) +
                       "\"><img src=\"images/00001.png\" alt=\"\" class=\"" + classed(r, classes) + "\"/></p>\n" +
                       "<p class=\"" + classed(r, classes) + "\"><span class=\"calibre0\">" + prose(r, 1) + "</span> " +
                       prose(r, 2) + "</p>\n";
    int scenes = 3;
    for (int s = 0; s < scenes; ++s) {
        int paragraphs = 6 + int(r.next(4));
        if (foreign)
            body += "<p class=\"" + classed(r, classes) + "\">" + prose(r, 1) + " " + kForeignLine + "; see <code>" +
                    kWords[r.next(30)] + ".txt</code>.</p>\n";
        for (int p = 0; p < paragraphs; ++p) {
            body += "<p class=\"" + classed(r, classes) + "\">" + prose(r, 1 + int(r.next(3))) + " <span class=\"" +
                    classed(r, classes) + "\">" + prose(r, 1) + "</span> " + prose(r, 1 + int(r.next(3))) + "</p>\n";
        }
        // The ornament stands between scenes, not after the last, so a chapter uses this one image
        // twice and the whole book 320 times.
        if (s + 1 < scenes)
            body += "<p class=\"" + classed(r, classes) + "\"><img src=\"images/00002.png\" alt=\"\" class=\"" +
                    classed(r, classes) + "\"/></p>\n";
    }
    // Chapters 1, 5, 9 and so on up to 157 have an illustration of their own; cssHeavyBook applies
    // the same test when it packs the files.
    if (chapter % 4 == 1)
        body += "<div class=\"" + classed(r, classes) + "\"><img src=\"images/illustration" + std::to_string(chapter) +
                ".png\" alt=\"\" class=\"" + classed(r, classes) + "\"/></div>\n";
    return body + "</div>\n";
}

// A font file of Debian's fonts-dejavu-core, which the benchmarks depend on.
std::string dejaVu(const std::string& name) {
    std::string path = "/usr/share/fonts/truetype/dejavu/" + name;
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A missing file and an empty one both end here. The run stops, because a book without its
    // font would be laid out with another one and the figures would not compare.
    if (bytes.empty()) {
        fprintf(stderr, "cannot read %s (fonts-dejavu-core)\n", path.c_str());
        abort();
    }
    return bytes;
}

// The label is also the file's name, so each book made in one folder needs its own; a file already
// there is replaced.
EpubBook written(const std::string& folder, const std::string& label, const std::string& bytes) {
    EpubBook book = {label, folder + "/" + label + ".epub", bytes.size()};
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the book is returned.
    std::ofstream(book.path, std::ios::binary) << bytes;
    return book;
}

EpubBook pandocBook(const std::string& folder) {
    Random r = {30};
    std::vector<EpubChapter> chapters;
    std::vector<ZipEntry> files = {{"stylesheet1.css", pandocStylesheet(), true}};
    for (int c = 1; c <= 18; ++c) {
        // The braces fix the order: the title's sentence is drawn first, then the chapter's text.
        chapters.push_back({"Chapter " + std::to_string(c) + ". " + prose(r, 1), pandocChapter(r, c)});
        // Makes the images that sections 2, 6 and 10 refer to, 54 in the whole book. A section
        // number stays below 16, so c * 16 + s gives each image its own seed, such as 38 for
        // section 6 of chapter 2.
        for (int s = 2; s <= 10; s += 4)
            files.push_back({"media/file" + std::to_string(c) + "-" + std::to_string(s) + ".png",
                             screenshot(800, 450, unsigned(c * 16 + s))});
    }
    return written(folder, "pandoc",
                   epubOf(chapters, files, "<link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet1.css\" />"));
}

// With `fonts`, the book embeds the six faces and has a line of other scripts in every scene.
EpubBook cssHeavyBook(const std::string& folder, bool fonts) {
    const int classes = 600;
    // Both books start from the same seed, and the extra faces take no draws, so their class rules
    // are equal. Their text parts in the first scene of chapter 1, where the line of other scripts
    // takes draws of its own.
    Random r = {1662};
    std::vector<ZipEntry> files = {{"stylesheet.css", generatedStylesheet(r, classes, fonts), true},
                                   {"page_styles.css", "@page { margin-bottom: 5pt; margin-top: 5pt; }\n", true},
                                   {"images/00001.png", ornament(240, 60)},
                                   {"images/00002.png", ornament(120, 24)}};
    for (const char* font : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSans.ttf"})
        files.push_back({std::string("fonts/") + font, dejaVu(font), true});
    if (fonts)
        for (const char* font : {"DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"})
            files.push_back({std::string("fonts/") + font, dejaVu(font), true});
    std::vector<EpubChapter> chapters;
    for (int c = 1; c <= 160; ++c) {
        chapters.push_back({"Chapter " + std::to_string(c), cssHeavyChapter(r, c, classes, fonts)});
        // The same test as in cssHeavyChapter, giving 40 illustrations; the chapter number serves
        // as the seed.
        if (c % 4 == 1)
            files.push_back({"images/illustration" + std::to_string(c) + ".png", screenshot(400, 300, unsigned(c))});
    }
    return written(folder, fonts ? "fonts" : "css-heavy",
                   epubOf(chapters, files,
                          "<link href=\"stylesheet.css\" rel=\"stylesheet\" type=\"text/css\"/>"
                          "<link href=\"page_styles.css\" rel=\"stylesheet\" type=\"text/css\"/>"));
}

// The file name without its folder and extension.
std::string labelOf(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // Only the last extension goes: "/books/my.book.epub" gives "my.book". A name whose only dot
    // comes first is kept whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<EpubBook> madeAndGiven(const std::string& folder) {
    std::vector<EpubBook> books = {pandocBook(folder), cssHeavyBook(folder, false), cssHeavyBook(folder, true)};
    const char* list = getenv("PAGREL_BENCH_EPUBS");
    std::string paths = list ? list : "";
    // Splits the list at its colons, so a path that contains one cannot be given. In
    // "a.epub::b.epub" the pieces start at 0, 7 and 8, and the empty middle one is passed over
    // below.
    for (size_t from = 0; from < paths.size();) {
        size_t to = paths.find(':', from);
        if (to == std::string::npos) to = paths.size();
        std::string path = paths.substr(from, to - from);
        from = to + 1;
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        // The file was opened at its end, so the position is its size. A path that does not open
        // is left out without a message.
        if (!path.empty() && file) books.push_back({labelOf(path), path, size_t(file.tellg())});
    }
    return books;
}

}  // namespace

const std::vector<EpubBook>& epubBooks(const std::string& folder) {
    // Built in the first call, which writes the three books and needs the DejaVu fonts. Later
    // calls return the same list whatever folder they pass, and the reference stays good until the
    // program ends.
    static const std::vector<EpubBook> books = madeAndGiven(folder);
    return books;
}
