# Opening 4 MiB texts through the plain-text view: peak heap and time, against a bare read
# plus iconv of the same bytes, and a text of one paragraph against the same text cut into
# ordinary ones. Prints its own table.
add_executable(textopen_hand ${CMAKE_CURRENT_LIST_DIR}/textopen_hand.cpp)
target_link_libraries(textopen_hand PRIVATE pagrel_textdocs)
