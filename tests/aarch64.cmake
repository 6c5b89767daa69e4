# The engine's sources compiled for 64-bit ARM with Debian's cross compiler (the NEON path), with
# the plug-in target's own definitions and include folders.
if(CMAKE_CROSSCOMPILING)
    return()
endif()

set(puffotron_aarch64_flags "${CMAKE_BINARY_DIR}/aarch64-engine-flags-$<CONFIG>.txt")
file(GENERATE OUTPUT "${puffotron_aarch64_flags}" CONTENT
"-D$<JOIN:$<TARGET_PROPERTY:Puffotron,COMPILE_DEFINITIONS>,\n-D>
-I$<JOIN:$<TARGET_PROPERTY:Puffotron,INCLUDE_DIRECTORIES>,\n-I>
$<JOIN:${PUFFOTRON_EXACT_FLOAT_FLAGS},\n>
")

add_test(NAME Engine.CompilesForAarch64
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-aarch64.sh "${puffotron_aarch64_flags}")
set_tests_properties(Engine.CompilesForAarch64 PROPERTIES TIMEOUT 600)
