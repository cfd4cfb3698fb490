// How a plain text's lines make its paragraphs: decided per text from its lines, a dialogue of a
// paragraph to a line kept line by line, a text hard-wrapped at 72 columns and a formatted
// manual joined into paragraphs (the manual's hyphenated words whole again), old Mac line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prosesamples.h"
#include "textlayout.h"
#include "textlayoutsetup.h"

namespace {

// The opening of /usr/share/common-licenses/GPL-3, as the file wraps it.
const char* const kLicense =
    "                    GNU GENERAL PUBLIC LICENSE\n"
    "                       Version 3, 29 June 2007\n"
    "\n"
    " Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/>\n"
    " Everyone is permitted to copy and distribute verbatim copies\n"
    " of this license document, but changing it is not allowed.\n"
    "\n"
    "                            Preamble\n"
    "\n"
    "  The GNU General Public License is a free, copyleft license for\n"
    "software and other kinds of works.\n"
    "\n"
    "  The licenses for most software and other practical works are designed\n"
    "to take away your freedom to share and change the works.  By contrast,\n"
    "the GNU General Public License is intended to guarantee your freedom to\n"
    "share and change all versions of a program--to make sure it remains free\n"
    "software for all its users.  We, the Free Software Foundation, use the\n"
    "GNU General Public License for most of our software; it applies also to\n"
    "any other work released this way by its authors.  You can apply it to\n"
    "your programs, too.\n"
    "\n"
    "  When we speak of free software, we are referring to freedom, not\n"
    "price.  Our General Public Licenses are designed to make sure that you\n"
    "have the freedom to distribute copies of free software (and charge for\n"
    "them if you wish), that you receive source code or can get it if you\n"
    "want it, that you can change the software or use pieces of it in new\n"
    "free programs, and that you know you can do these things.\n"
    "\n"
    "  To protect your rights, we need to prevent others from denying you\n"
    "these rights or asking you to surrender the rights.  Therefore, you have\n"
    "certain responsibilities if you distribute copies of the software, or if\n"
    "you modify it: responsibilities to respect the freedom of others.\n";

// `LANG=C MANWIDTH=72 man ls | col -bx`, from its description on.
const char* const kManual =
    "DESCRIPTION\n"
    "       List  information about the FILEs (the current directory by de-\n"
    "       fault).  Sort entries alphabetically if none of  -cftuvSUX  nor\n"
    "       --sort is specified.\n"
    "\n"
    "       Mandatory arguments to long options are mandatory for short op-\n"
    "       tions too.\n"
    "\n"
    "       -a, --all\n"
    "              do not ignore entries starting with .\n"
    "\n"
    "       -A, --almost-all\n"
    "              do not list implied . and ..\n"
    "\n"
    "       --author\n"
    "              with -l, print the author of each file\n"
    "\n"
    "       -b, --escape\n"
    "              print C-style escapes for nongraphic characters\n"
    "\n"
    "       --block-size=SIZE\n"
    "              with -l, scale sizes by SIZE when printing  them;  e.g.,\n"
    "              '--block-size=M'; see SIZE format below\n"
    "\n"
    "       -B, --ignore-backups\n"
    "              do not list implied entries ending with ~\n"
    "\n"
    "       -c     with -lt: sort by, and show, ctime (time of last modifi-\n"
    "              cation of file status information); with -l: show  ctime\n"
    "              and sort by name; otherwise: sort by ctime, newest first\n"
    "\n"
    "       -C     list entries by columns\n";

// A dialogue of a line to a paragraph, each line a message of the catalogues.
std::string dialogue() {
    std::string text;
    for (const char* sample : {prose::kRussian, prose::kFrench, prose::kGerman, prose::kTurkish}) {
        std::string s(sample);
        for (size_t at = 0; at < s.size();) {
            size_t end = s.find('\n', at);
            text += "\xe2\x80\x94 " + s.substr(at, end - at) + "\n";
            at = end + 1;
        }
    }
    return text;
}

// The paragraphs as they read: invisible joiners and soft hyphens left out, a joined line feed a
// blank; empty paragraphs left out.
std::vector<std::string> paragraphsOf(LTextLayout& layout) {
    std::vector<std::string> out;
    for (size_t i = 0; i < layout.paragraphs.size(); i++) {
        std::string s;
        for (unsigned short* p = layout.paragraphs[(int)i].text; *p; p++) {
            unsigned c = *p;
            if (c == 0x200B || c == 0x200D || c == 0x00AD) continue;
            if (c == '\n') c = ' ';
            if (c < 0x80) {
                s += (char)c;
            } else if (c < 0x800) {
                s += (char)(0xC0 | c >> 6), s += (char)(0x80 | (c & 0x3F));
            } else {
                s += (char)(0xE0 | c >> 12), s += (char)(0x80 | ((c >> 6) & 0x3F)), s += (char)(0x80 | (c & 0x3F));
            }
        }
        size_t first = s.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        out.push_back(s.substr(first));
    }
    return out;
}

std::string crOnly(const std::string& text) {
    std::string s = text;
    for (char& c : s)
        if (c == '\n') c = '\r';
    return s;
}

}  // namespace

TEST(ParagraphShapes, EachFileIsCutAsItsLinesMeanIt) {
    std::string talk = dialogue();
    struct Case {
        const char* name;
        std::string text;
        bool joined;
        size_t count;
        std::vector<std::string> starts;  // of the first paragraphs
    } cases[] = {
        {"a dialogue of a paragraph to a line", talk, false, 17,
         {"\xe2\x80\x94 \xd0\x9f\xd1\x80\xd0\xb5\xd0\xb4\xd1\x83\xd0\xbf\xd1\x80\xd0\xb5\xd0\xb6\xd0\xb4\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5 \xd0\xbe\xd0\xb1 \xd0\xb0\xd1\x83\xd1\x82\xd0\xb5\xd0\xbd\xd1\x82\xd0\xb8\xd1\x84\xd0\xb8\xd0\xba\xd0\xb0\xd1\x86\xd0\xb8\xd0\xb8 \xd0\xbd\xd0\xb5 \xd0\xbf\xd1\x80\xd0\xb8\xd0\xbd\xd1\x8f\xd1\x82\xd0\xbe \xd0\xb2\xd0\xbe \xd0\xb2\xd0\xbd\xd0\xb8\xd0\xbc\xd0\xb0\xd0\xbd\xd0\xb8\xd0\xb5.",
          "\xe2\x80\x94 \xd0\x92\xd1\x8b \xd1\x85\xd0\xbe\xd1\x82\xd0\xb8\xd1\x82\xd0\xb5"}},
        {"the same with old Mac line ends", crOnly(talk), false, 17, {"\xe2\x80\x94 ", "\xe2\x80\x94 \xd0\x92\xd1\x8b"}},
        {"a text hard-wrapped at 72 columns", kLicense, true, 8,
         {"GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007",
          "Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/> Everyone is permitted",
          "Preamble", "The GNU General Public License is a free, copyleft license for software and other kinds of works.",
          "The licenses for most software and other practical works are designed to take away",
          "When we speak of free software", "To protect your rights"}},
        {"the same with old Mac line ends", crOnly(kLicense), true, 8, {"GNU GENERAL PUBLIC LICENSE"}},
        // Lines ended where the next word would have fitted were ended on purpose.
        {"a hard-wrapped book with a contents list, a heading over its title and verse",
         "Contents\n\n CHAPTER I.     Down the Rabbit-Hole\n CHAPTER II.    The Pool of Tears\n\n"
         "CHAPTER I.\nDown the Rabbit-Hole\n\n" + std::string(kLicense) +
             "\n\n    Twinkle, twinkle, little bat!\n    How I wonder what you're at!\n",
         true, 15,
         {"Contents", "CHAPTER I. Down the Rabbit-Hole", "CHAPTER II. The Pool of Tears", "CHAPTER I.",
          "Down the Rabbit-Hole", "GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007",
          "Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/> Everyone is permitted", "Preamble",
          "The GNU General Public License is a free, copyleft license for software and other kinds of works.",
          "The licenses for most software and other practical works are designed to take away",
          "When we speak of free software", "To protect your rights", "Twinkle, twinkle, little bat!",
          "How I wonder what you're at!"}},
        {"a formatted manual", kManual, true, 17,
         {"DESCRIPTION",
          // Blanks widened to justify the lines are one; the gap after a tag stays.
          "List information about the FILEs (the current directory by default). Sort entries alphabetically if "
          "none of -cftuvSUX nor --sort is specified.",
          "Mandatory arguments to long options are mandatory for short options too.", "-a, --all",
          "do not ignore entries starting with .", "-A, --almost-all", "do not list implied . and ..", "--author",
          "with -l, print the author of each file", "-b, --escape", "print C-style escapes for nongraphic characters",
          "--block-size=SIZE", "with -l, scale sizes by SIZE when printing them; e.g., '--block-size=M'; see SIZE format below",
          "-B, --ignore-backups", "do not list implied entries ending with ~",
          "-c     with -lt: sort by, and show, ctime (time of last modification of file status information); with -l: "
          "show ctime and sort by name; otherwise: sort by ctime, newest first",
          "-C     list entries by columns"}},
    };
    for (const Case& c : cases) {
        LTextLayout layout(nullptr);
        setText(layout, c.text, "UTF-8");
        EXPECT_EQ(layout.shape.joined, c.joined) << c.name;
        std::vector<std::string> paragraphs = paragraphsOf(layout);
        EXPECT_EQ(paragraphs.size(), c.count) << c.name;
        for (size_t i = 0; i < c.starts.size() && i < paragraphs.size(); i++)
            EXPECT_EQ(paragraphs[i].substr(0, c.starts[i].size()), c.starts[i]) << c.name << ", paragraph " << i;
        // Offsets keep their meaning: every character stays where the file has it.
        int characters = 0;
        for (unsigned char b : c.text) characters += (b & 0xC0) != 0x80;
        EXPECT_EQ(layout.length, characters) << c.name;
    }
}

TEST(ParagraphShapes, AHyphenAtALineEndJoinsAWordInJustifiedTextAndKeepsACompound) {
    struct Case {
        const char* lines;
        const char* paragraph;
    } cases[] = {
        // Justified, as a formatter that hyphenates sets a manual: a word hyphenated before a
        // small letter is whole again.
        {"   a  long line of prose that carries on  to the word modifi-\n   cation and beyond it.", "modification and"},
        {"   a long line of prose that carries on to the word modifi\xe2\x80\x90\n   cation and beyond it.",
         "modification and"},
        // Wrapped at blanks, as most books are: the hyphen is a compound's.
        {"a long line of prose that says the text is to be made machine-\nreadable here and now.",
         "machine-readable here"},
        {"a long line of prose that carries on and names the North-\nWest of the country today.", "North-West of"},
        {"a  long  line  of prose  that carries on and names  the North-\nWest of the country today.",
         "North-West of"},
        {"a long line of prose that carries on with numbers like 1997-\n2004 here and now.", "1997-2004 here"},
        {"a long line of prose that carries on with a dash -\nand more words here.", "dash - and"},
    };
    for (const Case& c : cases) {
        // Enough lines of the kind for the text to read as hard-wrapped.
        std::string text;
        for (int i = 0; i < 4; i++) text += std::string(c.lines) + "\n\n";
        LTextLayout layout(nullptr);
        setText(layout, text, "UTF-8");
        ASSERT_TRUE(layout.shape.joined) << c.lines;
        std::vector<std::string> paragraphs = paragraphsOf(layout);
        ASSERT_EQ(paragraphs.size(), 4u) << c.lines;
        EXPECT_NE(paragraphs[0].find(c.paragraph), std::string::npos) << paragraphs[0];
    }
}

// The layout indents a paragraph's first line itself: in joined text the file's own indentation
// of it takes no room (zero-width spaces), as that of the lines joined to it takes none, while a
// line that stands alone (verse, a listing) keeps its blanks.
TEST(ParagraphShapes, AJoinedParagraphsOwnIndentationTakesNoRoomALoneLinesStays) {
    std::string text;
    for (int i = 0; i < 3; i++)
        text += "      It is a truth universally acknowledged, that a single man in possession\n"
                "of a good fortune, must be in want of a wife, however little known the feelings\n"
                "or views of such a man may be on his first entering a neighbourhood.\n\n";
    text += "      Twinkle, twinkle, little bat!\n\n";
    LTextLayout layout(nullptr);
    setText(layout, text, "UTF-8");
    ASSERT_TRUE(layout.shape.joined);
    std::vector<std::string> leads;
    for (size_t i = 0; i < layout.paragraphs.size(); i++) {
        std::string lead;
        for (unsigned short* p = layout.paragraphs[(int)i].text; *p == ' ' || *p == 0x200B || *p == '\n'; p++)
            lead += *p == ' ' ? "_" : *p == '\n' ? "" : "0";
        unsigned short* p = layout.paragraphs[(int)i].text;
        while (*p == ' ' || *p == 0x200B || *p == '\n') p++;
        if (*p) leads.push_back(lead);
    }
    EXPECT_EQ(leads, (std::vector<std::string>{"000000", "000000", "000000", "______"}));
}
