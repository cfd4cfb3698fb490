pagrel_e2e_test(shell_e2e_tests SOURCES shell_e2e_test.cpp PROGRAMS pagrel)
