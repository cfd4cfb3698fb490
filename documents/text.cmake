# The text views: the text page, the text view itself, plain text, Palm DOC and the Palm DOC
# reader.
add_library(pagrel_textdocs STATIC
    ${CMAKE_CURRENT_LIST_DIR}/pgfancytext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgtextpage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/markupentities.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgplaintext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgpalmdoc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/palm.cpp)
target_include_directories(pagrel_textdocs PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pagrel_textdocs PUBLIC pagrel_docbase pagrel_textlayout pagrel_res_txtfont)
# Files past 2 GiB open and seek on 32-bit targets too.
target_compile_definitions(pagrel_textdocs PRIVATE _FILE_OFFSET_BITS=64)
