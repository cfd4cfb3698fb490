// Built-in images and fonts, compiled into the program.
#ifndef PAGREL_RESOURCES_RESOURCES_H
#define PAGREL_RESOURCES_RESOURCES_H

#ifdef __cplusplus
extern "C" {
#endif

// Pairs each embedded byte array with an int that gives its size: an array declared without a
// bound is an incomplete type here, so sizeof cannot measure it. C linkage keeps the names
// unmangled.
extern unsigned char res_uitex[];
extern int size_res_uitex;
extern unsigned char res_uitex2[];
extern int size_res_uitex2;
extern unsigned char res_logo[];
extern int size_res_logo;
extern unsigned char res_uifont[];
extern int size_res_uifont;
extern unsigned char res_keyglyph_atlas[];
extern int size_res_keyglyph_atlas;
extern unsigned char res_keyglyph_metrics[];
extern int size_res_keyglyph_metrics;
extern unsigned char res_txtfont[];
extern int size_res_txtfont;

#ifdef __cplusplus
}
#endif

#endif
