# The PDF view and the memory pool under MuPDF. MuPDF is linked statically with its private
# libraries, so only binaries that link this library carry it.
pkg_check_modules(MUPDF REQUIRED mupdf)
# MuPDF lays out EPUB's HTML with HarfBuzz, which its pkg-config file leaves out.
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
add_library(pagrel_pdf STATIC ${CMAKE_CURRENT_LIST_DIR}/pgpdf.cpp ${CMAKE_CURRENT_LIST_DIR}/pdfengine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pdfoutline.cpp ${CMAKE_CURRENT_LIST_DIR}/pdfpageimage.cpp ${CMAKE_CURRENT_LIST_DIR}/pgpdfpool.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgpdfreflow.cpp ${CMAKE_CURRENT_LIST_DIR}/pgpdfreflowable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/epubmarkup.cpp)
target_include_directories(pagrel_pdf PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${MUPDF_STATIC_INCLUDE_DIRS})
target_link_libraries(pagrel_pdf PUBLIC pagrel_docbase pagrel_textdocs ${MUPDF_STATIC_LDFLAGS} PkgConfig::HARFBUZZ
    PkgConfig::FREETYPE)
