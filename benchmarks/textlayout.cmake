# The text layout engine against a bare iconv conversion of the same bytes.
add_executable(textlayout_bench ${CMAKE_CURRENT_LIST_DIR}/textlayout_bench.cpp)
target_link_libraries(textlayout_bench PRIVATE pagrel_textlayout pagrel_res_txtfont benchmark::benchmark)
