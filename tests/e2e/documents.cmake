if(TARGET pagrel_documents)
    pagrel_e2e_test(documents_e2e_tests SOURCES documents_e2e_test.cpp ${PAGREL_PDFWRITER} PROGRAMS pagrel)
endif()
