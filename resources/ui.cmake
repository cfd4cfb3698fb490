# The interface's built-in art and font, made at build time from Debian's fonts by our tools.
set(PAGREL_ART_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    CACHE FILEPATH "Bold sans-serif the art generator letters the atlases and logo with (fonts-dejavu-core)")
set(PAGREL_UI_FONT_SOURCE /usr/share/fonts/type1/urw-base35/URWGothic-Demi.t1
    CACHE FILEPATH "Type 1 font in text form that becomes the interface font (fonts-urw-base35)")
foreach(font ${PAGREL_ART_FONT} ${PAGREL_UI_FONT_SOURCE})
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${font} is missing: install fonts-dejavu-core and fonts-urw-base35")
    endif()
endforeach()

set(UI_ART_DIR ${CMAKE_CURRENT_BINARY_DIR}/ui)
set(UI_ATLAS ${UI_ART_DIR}/uitex.png)
set(UI_TOOLBAR_ATLAS ${UI_ART_DIR}/uitex2.png)
set(UI_LOGO ${UI_ART_DIR}/logo.png)
set(UI_FONT ${UI_ART_DIR}/uifont.pfb)

add_custom_command(
    OUTPUT ${UI_ATLAS} ${UI_TOOLBAR_ATLAS} ${UI_LOGO}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${UI_ART_DIR}
    COMMAND pagrel_drawart ${PAGREL_ART_FONT} ${UI_ATLAS} ${UI_TOOLBAR_ATLAS} ${UI_LOGO}
    DEPENDS pagrel_drawart ${PAGREL_ART_FONT}
    COMMENT "Drawing the interface atlases and logo"
    VERBATIM)
add_custom_command(
    OUTPUT ${UI_FONT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${UI_ART_DIR}
    COMMAND pagrel_pfa2pfb ${PAGREL_UI_FONT_SOURCE} ${UI_FONT}
    DEPENDS pagrel_pfa2pfb ${PAGREL_UI_FONT_SOURCE}
    COMMENT "Converting the interface font to PFB"
    VERBATIM)

add_library(pagrel_res_ui STATIC)
target_include_directories(pagrel_res_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
pagrel_embed(pagrel_res_ui res_uitex ${UI_ATLAS})
pagrel_embed(pagrel_res_ui res_uitex2 ${UI_TOOLBAR_ATLAS})
pagrel_embed(pagrel_res_ui res_logo ${UI_LOGO})
pagrel_embed(pagrel_res_ui res_uifont ${UI_FONT})
