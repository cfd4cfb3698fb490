# One held-button frame of the menu, the file chooser and the text view in the graphics stand-in.
add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/benchsetup.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp)
target_link_libraries(frame_bench PRIVATE pagrel_textdocs pagrel_choosers pagrel_app benchmark::benchmark)
