# Generators of the interface art: the icon atlases and logo are drawn by our own rasteriser,
# and the interface font is turned from its text form into the segmented binary form.
add_executable(pagrel_drawart
    ${CMAKE_CURRENT_LIST_DIR}/art/drawart.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art/canvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art/shapes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art/lettering.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art/uiatlas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art/toolbaratlas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/art/logo.cpp)
target_link_libraries(pagrel_drawart PRIVATE pagrel_pngwriter PkgConfig::FREETYPE m)

add_executable(pagrel_pfa2pfb ${CMAKE_CURRENT_LIST_DIR}/pfa2pfb.cpp)
