# The PDF view's page turn, first page and pan against a bare MuPDF; files from PAGREL_BENCH_PDFS.
add_executable(pdf_bench ${CMAKE_CURRENT_LIST_DIR}/pdf_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/barerender.cpp ${CMAKE_CURRENT_LIST_DIR}/heapmeter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/benchsetup.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp)
target_link_libraries(pdf_bench PRIVATE pagrel_pdf pagrel_app benchmark::benchmark)
