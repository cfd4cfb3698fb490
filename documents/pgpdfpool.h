// The memory pool under the PDF engine: every block MuPDF allocates is recorded, so that closing
// a document can free whatever the engine left behind in one sweep instead of letting it pile up
// from one document to the next.
#ifndef PAGREL_DOCUMENTS_PGPDFPOOL_H
#define PAGREL_DOCUMENTS_PGPDFPOOL_H

#include <stddef.h>

#include <map>

#include <mupdf/fitz.h>

// Live blocks handed out by the pool, by address, with their requested size. Its own nodes come
// from the general heap.
extern std::map<void*, int> alloc_allocs;

// MuPDF's allocator functions; `user` is ignored.
void* pgmalloc(void* user, size_t size);
void* pgrealloc(void* user, void* block, size_t size);
void pgfree(void* user, void* block);

// The allocator record handed to MuPDF: pgmalloc, pgrealloc, pgfree.
extern fz_alloc_context pgmem;

// Frees every recorded block and empties the table.
void pgfree_all();

// Forgets every recorded block without freeing it: the start of a new document.
void pgpool_reset();

// For tests of the engine's out-of-memory paths: after `count` more successful allocations every
// allocation fails, until called again with a negative count (the default: never fail). Returns
// what was left of the previous allowance: 0 once an allocation has been refused.
long pgpool_fail_after(long count);

#endif
