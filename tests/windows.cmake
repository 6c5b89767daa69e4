# The Windows deliverables: cross-built with mingw-w64 into <build>/windows and checked under Wine
# (scripts/build-windows.sh, scripts/test-windows.sh). Off unless asked for, since the cross build
# compiles JUCE once more.
option(PUFFOTRON_WINDOWS_TESTS "Cross-build the Windows deliverables and check them under Wine" OFF)

if(NOT PUFFOTRON_WINDOWS_TESTS OR CMAKE_CROSSCOMPILING)
    return()
endif()

cmake_host_system_information(RESULT puffotron_windows_jobs QUERY NUMBER_OF_LOGICAL_CORES)
set(puffotron_windows_environment
    PUFFOTRON_WINDOWS_BUILD_DIR=${CMAKE_BINARY_DIR}/windows
    PUFFOTRON_JOBS=${puffotron_windows_jobs}
    PUFFOTRON_SCREENSHOT=${CMAKE_BINARY_DIR}/windows/windows-standalone.png)

# The cross build is the fixture every check needs. It keeps all cores busy, so CTest runs
# nothing beside it.
add_test(NAME Windows.CrossBuild COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-windows.sh)
set_tests_properties(Windows.CrossBuild PROPERTIES
    ENVIRONMENT "${puffotron_windows_environment}"
    FIXTURES_SETUP PuffotronWindows
    PROCESSORS ${puffotron_windows_jobs}
    TIMEOUT 3600)

function(puffotron_windows_check name check)
    add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/test-windows.sh ${check})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${puffotron_windows_environment}"
        FIXTURES_REQUIRED PuffotronWindows
        TIMEOUT 1200)
endfunction()

puffotron_windows_check(Windows.SystemDllsAndExports dependencies)
puffotron_windows_check(Windows.ProgramIcon icon)
puffotron_windows_check(Windows.HostTestUnderWine host)
puffotron_windows_check(Windows.StandaloneUnderWine standalone)
