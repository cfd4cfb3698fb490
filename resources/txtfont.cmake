# The built-in text font: DejaVu Serif's Latin, Greek, Cyrillic and punctuation, made at build time.
set(PAGREL_TXTFONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf)
set(PAGREL_TXTFONT_FILE ${CMAKE_CURRENT_BINARY_DIR}/txtfont.ttf)
add_custom_command(
    OUTPUT ${PAGREL_TXTFONT_FILE}
    COMMAND pagrel_maketxtfont ${PAGREL_TXTFONT_SOURCE} ${PAGREL_TXTFONT_FILE}
    DEPENDS pagrel_maketxtfont ${PAGREL_TXTFONT_SOURCE}
    COMMENT "Making the built-in text font"
    VERBATIM)
add_library(pagrel_res_txtfont STATIC)
pagrel_embed(pagrel_res_txtfont res_txtfont ${PAGREL_TXTFONT_FILE})
target_include_directories(pagrel_res_txtfont PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
