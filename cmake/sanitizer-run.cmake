# Included after project() by scripts/test-sanitizers.sh. The framework's modules are compiled
# there without optimisation, which halves the sanitized build; the instrument's own engine and
# editor code, which renders audio and paints in nearly every test, keeps -O2 so that the tests
# still run quickly.
file(GLOB puffotron_own_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/engine/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/editor/*.cpp)
set_source_files_properties(${puffotron_own_sources} PROPERTIES COMPILE_OPTIONS -O2)
