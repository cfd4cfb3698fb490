# The built-in text font: six 1-bit strikes of DejaVu Serif in Windows-1251, made at build time.
set(PAGREL_TXTFONT_SOURCE /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf)
set(PAGREL_TXTFONT_FON ${CMAKE_CURRENT_BINARY_DIR}/txtfont.fon)
add_custom_command(
    OUTPUT ${PAGREL_TXTFONT_FON}
    COMMAND pagrel_maketxtfont ${PAGREL_TXTFONT_SOURCE} ${PAGREL_TXTFONT_FON}
    DEPENDS pagrel_maketxtfont ${PAGREL_TXTFONT_SOURCE}
    COMMENT "Rendering the built-in text font"
    VERBATIM)
add_library(pagrel_res_txtfont STATIC)
pagrel_embed(pagrel_res_txtfont res_txtfont ${PAGREL_TXTFONT_FON})
target_include_directories(pagrel_res_txtfont PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
