# The document view base: update order, key bindings, toolbar, banner, hint and last view.
add_library(pagrel_docbase STATIC ${CMAKE_CURRENT_LIST_DIR}/pgdocument.cpp)
target_include_directories(pagrel_docbase PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(pagrel_docbase PUBLIC pagrel_app)
