# The document view base: update order, key bindings, toolbar, banner, hint and last view, with
# the contents list and the number picker it opens over a view.
add_library(pagrel_docbase STATIC ${CMAKE_CURRENT_LIST_DIR}/pgdocument.cpp ${CMAKE_CURRENT_LIST_DIR}/pgcontentslist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgnumberpicker.cpp)
target_include_directories(pagrel_docbase PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pagrel_docbase PUBLIC pagrel_app)
