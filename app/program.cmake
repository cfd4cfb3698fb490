# The program lives where the handheld keeps it, in a memory-stick layout of its own: the
# program folder holds the program and what ships beside it (the guide), nothing of the build.
set(PAGREL_PROGRAM_DIR ${CMAKE_BINARY_DIR}/stick/PSP/GAME/PAGREL)
add_executable(pagrel ${PROJECT_SOURCE_DIR}/app/pagrel.cpp)
set_target_properties(pagrel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PAGREL_PROGRAM_DIR})
target_link_libraries(pagrel PRIVATE pagrel_app pagrel_choosers pagrel_documents pagrel_host_main)

# The guide, made at build time beside the program.
set(PAGREL_GUIDE_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
    CACHE FILEPATH "Sans-serif the guide is set in (fonts-dejavu-core)")
set(PAGREL_GUIDE_BOLD_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    CACHE FILEPATH "Its bold (fonts-dejavu-core)")
set(PAGREL_GUIDE_PDF "${PAGREL_PROGRAM_DIR}/Pagrel guide.pdf")
set(PAGREL_GUIDE_TXT "${PAGREL_PROGRAM_DIR}/Pagrel guide.txt")
# Written aside and copied in when complete, so that a failed run leaves nothing half-made in the
# program folder, where the file chooser would list it.
set(PAGREL_GUIDE_WORK ${CMAKE_BINARY_DIR}/guide)
add_custom_command(
    OUTPUT ${PAGREL_GUIDE_PDF} ${PAGREL_GUIDE_TXT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAGREL_GUIDE_WORK} ${PAGREL_PROGRAM_DIR}
    COMMAND pagrel_makeguide ${PAGREL_GUIDE_FONT} ${PAGREL_GUIDE_BOLD_FONT} ${PAGREL_GUIDE_WORK}/guide.pdf
            ${PAGREL_GUIDE_WORK}/guide.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PAGREL_GUIDE_WORK}/guide.pdf ${PAGREL_GUIDE_PDF}
    COMMAND ${CMAKE_COMMAND} -E copy ${PAGREL_GUIDE_WORK}/guide.txt ${PAGREL_GUIDE_TXT}
    DEPENDS pagrel_makeguide ${PAGREL_GUIDE_FONT} ${PAGREL_GUIDE_BOLD_FONT}
    COMMENT "Writing the guide"
    VERBATIM)
add_custom_target(pagrel_guide ALL DEPENDS ${PAGREL_GUIDE_PDF} ${PAGREL_GUIDE_TXT})
add_dependencies(pagrel pagrel_guide)
