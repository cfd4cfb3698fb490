pagrel_e2e_test(documents_e2e_tests SOURCES documents_e2e_test.cpp ${PAGREL_PDFWRITER} ${PAGREL_MUDOCFIXTURES} PROGRAMS pagrel)
# The e-book and picture fixtures are written with MuPDF and libjpeg.
target_link_libraries(documents_e2e_tests PRIVATE pagrel_pdf)
