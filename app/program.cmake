add_executable(pagrel ${PROJECT_SOURCE_DIR}/app/pagrel.cpp)
set_target_properties(pagrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
target_link_libraries(pagrel PRIVATE pagrel_app pagrel_choosers pagrel_documents pagrel_host_main)
