# Layers, the drawing toolkit, and the program itself.
add_library(pagrel_app STATIC
    ${CMAKE_CURRENT_LIST_DIR}/pglayer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pglogo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgpopup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pgmainmenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pglayerstack.cpp)
target_include_directories(pagrel_app PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/resources)
target_link_libraries(pagrel_app PUBLIC pagrel_fz pagrel_log pagrel_persistence pagrel_res_ui)
