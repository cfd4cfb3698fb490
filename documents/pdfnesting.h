// How deep a PDF page's resources nest: form drawings and patterns that draw with resources of
// their own, which draw with more. MuPDF walks that chain by recursion as it loads the page (to
// learn whether the page blends or overprints), without a bound: a file whose drawings nest ten
// thousand deep overflows any stack the handheld has. The page is checked first, by a walk of
// its own that keeps its path in a fixed array, in the order MuPDF's walk takes. Private to the
// PDF view's files.
#ifndef PAGREL_DOCUMENTS_PDFNESTING_H
#define PAGREL_DOCUMENTS_PDFNESTING_H

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

// MuPDF's walk takes about 160 bytes of stack a level; drawing the page stops on its own near
// 100 levels, where MuPDF's exception stack is full. 100 levels cost the walk some 16 KiB.
const int kMaxResourceDepth = 100;

// Whether page `pageObject`'s resources, or those of its annotations' appearances, nest deeper
// than kMaxResourceDepth. A resource that cannot be read ends its branch: MuPDF's own walk then
// fails there too. MuPDF's errors (memory) are thrown: call inside fz_try.
bool pageResourcesNestTooDeep(fz_context* ctx, pdf_document* doc, pdf_obj* pageObject);

#endif
