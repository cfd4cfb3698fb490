pagrel_e2e_test(memory_e2e_tests SOURCES memory_e2e_test.cpp ${PAGREL_PDFWRITER} PROGRAMS pagrel)
