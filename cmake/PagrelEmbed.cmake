# Turns a file into a C byte array `NAME` with its size `size_NAME`, compiled into TARGET.
function(pagrel_embed TARGET NAME FILE)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${NAME}.c")
    add_custom_command(
        OUTPUT "${out}"
        COMMAND pagrel_bin2c "${FILE}" "${NAME}" "${out}"
        DEPENDS pagrel_bin2c "${FILE}"
        COMMENT "Embedding ${NAME}"
        VERBATIM)
    target_sources(${TARGET} PRIVATE "${out}")
endfunction()
