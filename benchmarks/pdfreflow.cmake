# Reflowing PDF pages in the PDF view, beside MuPDF's bare text extraction of the same pages.
add_executable(pdfreflow_bench ${CMAKE_CURRENT_LIST_DIR}/pdfreflow_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/longbook.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/pdfwriter.cpp)
target_include_directories(pdfreflow_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(pdfreflow_bench PRIVATE pagrel_pdf benchmark::benchmark)
