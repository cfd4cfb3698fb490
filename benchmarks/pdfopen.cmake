# Opening a 1,000-page PDF with an outline in the PDF view, beside a bare MuPDF open of it.
add_executable(pdfopen_bench ${CMAKE_CURRENT_LIST_DIR}/pdfopen_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/longbook.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/pdfwriter.cpp)
target_include_directories(pdfopen_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(pdfopen_bench PRIVATE pagrel_pdf benchmark::benchmark)
