# Renders the built-in text font (a Windows bitmap font) from an outline serif font.
add_executable(pagrel_maketxtfont ${CMAKE_CURRENT_SOURCE_DIR}/maketxtfont.cpp)
target_link_libraries(pagrel_maketxtfont PRIVATE PkgConfig::FREETYPE)
