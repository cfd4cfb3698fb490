// Reading a text's bytes as UTF-16: which encoding they are in (a byte-order mark, what the
// document declares, what the bytes themselves show, the reader's preference and the universal
// charset detector), the encodings a reader may choose from, and the conversion.
#ifndef PAGREL_TEXTLAYOUT_TEXTDECODING_H
#define PAGREL_TEXTLAYOUT_TEXTDECODING_H

// Encoding names as the converter takes them, with room for the longest the detector gives.
const int kEncodingNameBytes = 32;

// The preference that leaves the encoding to the bytes and the detector.
const char* const kAutoEncoding = "Auto";

// How a text's bytes are to be read, and how they were.
struct LDecoding {
    // The reader's encoding: null, "" or "Auto" for detection alone; otherwise a name the
    // converter knows, tried first and kept while it reads the text plausibly. `forced` reads
    // every byte in it, whatever the bytes or the document say (bytes it cannot convert become
    // U+FFFD).
    const char* preference = nullptr;
    bool forced = false;
    // The encoding the document declares (an HTML meta charset, an XML prolog), or null: it
    // wins over the preference and the detector while the bytes do not contradict it.
    const char* declared = nullptr;
    // Units the decoded block keeps room for after the text and its terminator, for a caller
    // that appends to it.
    int spareUnits = 0;

    // Set by the decoding: the encoding the bytes were read in. When that one has no converter
    // nothing is decoded, `missingConverter` is set and the units are an empty text.
    char used[kEncodingNameBytes] = "";
    bool missingConverter = false;
};

// Document bytes as UTF-16 units, read as `how` asks: a new 16-byte aligned buffer of `count`
// units and a 0, or null when memory runs out. Bytes the encoding cannot convert become U+FFFD,
// one for each byte (one for each unit of UTF-16), so that nothing is dropped unseen; the units
// are in composed form (NFC). The units are held to the bytes' number: should an encoding make
// more units than bytes, the text ends where they would outnumber them.
unsigned short* decodeText(const char* data, int len, LDecoding& how, int& count);

// As decodeText, in the heap block `bytes` (of `len` bytes, such as readUpTo gives), which it
// takes: the block grows to hold the units beside the bytes, they are decoded into it from
// its start, and it shrinks to the units, so that the bytes and the text are never held in two
// blocks at once. Null, the block freed, when memory runs out.
unsigned short* decodeTextInPlace(char* bytes, int len, LDecoding& how, int& count);

// Whether the converter can read `encoding` into UTF-16.
bool hasConverter(const char* encoding);

// The encodings a reader can choose for a text, in the order the menus offer them: `name` is
// what the preference and the view data keep, `label` what a menu shows (Latin-1).
struct LTextEncoding {
    const char* name;
    const char* label;
};
extern const LTextEncoding kTextEncodings[];
extern const int kTextEncodingCount;
// The index of `name` in kTextEncodings (ASCII case ignored), or -1.
int textEncodingIndex(const char* name);

#endif
