pagrel_e2e_test(firststart_e2e_tests SOURCES firststart_e2e_test.cpp PROGRAMS pagrel)
if(TARGET pagrel_guide)
    add_dependencies(firststart_e2e_tests pagrel_guide)
endif()
