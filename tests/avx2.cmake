# The AVX2 instruction set stays in the AVX2 path: the built plug-in and program hold AVX
# instructions only in the functions of that path, which run only on processors that have it.
# Read from the optimised x86-64 deliverables; a sanitizer build builds no standalone program.
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    return()
endif()

add_test(NAME Binaries.AvxOnlyInTheAvx2Path
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-avx2-confined.sh
        $<TARGET_FILE:Puffotron_VST3> $<TARGET_FILE:Puffotron_Standalone>)
set_tests_properties(Binaries.AvxOnlyInTheAvx2Path PROPERTIES TIMEOUT 120)
