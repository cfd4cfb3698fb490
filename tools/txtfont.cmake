# Makes the built-in text font, a Unicode-indexed TrueType subset of an outline serif font.
add_executable(pagrel_maketxtfont ${CMAKE_CURRENT_SOURCE_DIR}/maketxtfont.cpp)
