# Text documents as a reader sees them, with the built-in font's glyphs to look for on the page.
pagrel_e2e_test(textdocs_e2e_tests SOURCES textdocs_e2e_test.cpp PROGRAMS pagrel)
target_link_libraries(textdocs_e2e_tests PRIVATE pagrel_res_txtfont pagrel_textlayout PkgConfig::FREETYPE)
