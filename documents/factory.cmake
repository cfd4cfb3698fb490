# The factory that picks the view for a file; it links every view.
add_library(pagrel_documents STATIC ${CMAKE_CURRENT_LIST_DIR}/pgdocumentfactory.cpp ${CMAKE_CURRENT_LIST_DIR}/pgformat.cpp)
target_link_libraries(pagrel_documents PUBLIC pagrel_docbase pagrel_pdf pagrel_textdocs)
# Telling a file's kind reads its end, which may lie past 2 GiB on a 32-bit target too.
target_compile_definitions(pagrel_documents PRIVATE _FILE_OFFSET_BITS=64)
