# The page view's EPUB turn, text-size change and opening against a bare MuPDF, on books made here.
add_executable(epub_bench ${CMAKE_CURRENT_LIST_DIR}/epub_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/epubbooks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/barerender.cpp ${CMAKE_CURRENT_LIST_DIR}/heapmeter.cpp ${CMAKE_CURRENT_LIST_DIR}/benchsetup.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/mudocfixtures.cpp ${PROJECT_SOURCE_DIR}/tests/support/zipwriter.cpp)
target_include_directories(epub_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(epub_bench PRIVATE pagrel_pdf pagrel_app benchmark::benchmark)
