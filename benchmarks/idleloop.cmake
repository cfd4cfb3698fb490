# A bare loop waking at 60 Hz: the baseline of the idle window's share of a core.
add_executable(idleloop ${CMAKE_CURRENT_LIST_DIR}/idleloop.cpp)
