# Peak heap and time of opening texts of 1, 4 and 16 MiB against a bare read and iconv.
add_executable(textmem_bench ${CMAKE_CURRENT_LIST_DIR}/textmem_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/heapmeter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/benchsetup.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp)
target_link_libraries(textmem_bench PRIVATE pagrel_textdocs pagrel_app benchmark::benchmark)
