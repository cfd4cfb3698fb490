# Writes the guide that ships beside the program (a PDF through MuPDF's document writer, and
# the same text as plain text).
pkg_check_modules(MUPDF REQUIRED mupdf)
add_executable(pagrel_makeguide
    ${CMAKE_CURRENT_LIST_DIR}/guide/makeguide.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guide/guidetext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guide/pdfpen.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guide/handheld.cpp)
target_include_directories(pagrel_makeguide PRIVATE ${MUPDF_STATIC_INCLUDE_DIRS})
target_link_libraries(pagrel_makeguide PRIVATE ${MUPDF_STATIC_LDFLAGS})
