# Opening and paging an EPUB of about 5 MB with pictures and a comic book of about 100 MB
# through the page view: peak heap of the whole process and of the engine, and time per page.
# Prints its own table.
add_executable(mudoc_hand ${CMAKE_CURRENT_LIST_DIR}/mudoc_hand.cpp ${CMAKE_CURRENT_LIST_DIR}/heapmeter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/benchsetup.cpp ${CMAKE_CURRENT_LIST_DIR}/tempfolder.cpp ${PROJECT_SOURCE_DIR}/tests/support/mudocfixtures.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/zipwriter.cpp)
target_include_directories(mudoc_hand PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(mudoc_hand PRIVATE pagrel_documents pagrel_app)
