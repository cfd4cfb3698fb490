# The on-screen keyboard's glyphs (Latin with its accented letters, Cyrillic, Greek, signs):
# DejaVu Sans at 14 pixels, pre-rendered by our tool into one coverage atlas with its metrics,
# so that the program carries neither the font nor a renderer's work for it.
set(PAGREL_KEYGLYPH_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "Sans-serif the on-screen keyboard's glyphs are rendered from (fonts-dejavu-core)")
set(KEYGLYPH_ATLAS ${CMAKE_CURRENT_BINARY_DIR}/ui/keyglyphs.png)
set(KEYGLYPH_METRICS ${CMAKE_CURRENT_BINARY_DIR}/ui/keyglyphs.bin)
add_custom_command(
    OUTPUT ${KEYGLYPH_ATLAS} ${KEYGLYPH_METRICS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/ui
    COMMAND pagrel_makekeyglyphs ${PAGREL_KEYGLYPH_FONT} 14 ${KEYGLYPH_ATLAS} ${KEYGLYPH_METRICS}
    DEPENDS pagrel_makekeyglyphs ${PAGREL_KEYGLYPH_FONT}
    COMMENT "Rendering the on-screen keyboard's glyphs"
    VERBATIM)
pagrel_embed(pagrel_res_ui res_keyglyph_atlas ${KEYGLYPH_ATLAS})
pagrel_embed(pagrel_res_ui res_keyglyph_metrics ${KEYGLYPH_METRICS})
