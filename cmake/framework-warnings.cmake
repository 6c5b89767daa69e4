# Build output shows our own warnings only. Our sources keep the framework's recommended warnings
# (juce::juce_recommended_warning_flags); the framework's code is not ours to mend, so
#  - its headers are system headers to every target here: the include folders of each INTERFACE
#    library a target links (JUCE's modules and what they bring) are system folders to the target;
#  - its sources compile without warnings: a source counts as the framework's when a linked
#    INTERFACE library brings it (JUCE's modules and plug-in wrappers hand over their .cpp files as
#    INTERFACE_SOURCES), wherever the file lies, a patched copy in the build tree included.
# This runs when the top folder's CMakeLists.txt has been read, so it sees every target and every
# source that any part of the build gave an INTERFACE library.
#
# PUFFOTRON_WARNINGS_AS_ERRORS (the test command sets it) makes a warning in our own code fail the
# build.

option(PUFFOTRON_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" OFF)

# The INTERFACE libraries <target> links, directly or through others.
function(puffotron_linked_interface_libraries target out)
    set(found)
    set(pending ${target})
    set(seen)
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(type ${current} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            set(properties INTERFACE_LINK_LIBRARIES)
        else()
            set(properties LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        endif()
        foreach(property IN LISTS properties)
            get_target_property(links ${current} ${property})
            foreach(link IN LISTS links)
                # Only plain target names: generator expressions and linker flags bring no sources.
                if(NOT TARGET "${link}")
                    continue()
                endif()
                get_target_property(aliased ${link} ALIASED_TARGET)
                if(aliased)
                    set(link ${aliased})
                endif()
                if(link IN_LIST seen)
                    continue()
                endif()
                list(APPEND seen ${link})
                list(APPEND pending ${link})
                get_target_property(link_type ${link} TYPE)
                if(link_type STREQUAL "INTERFACE_LIBRARY")
                    list(APPEND found ${link})
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(puffotron_quiet_framework)
    if(MSVC)
        set(no_warnings /w)
        set(warnings_as_errors /WX)
    else()
        set(no_warnings -w)
        set(warnings_as_errors -Werror)
    endif()

    set(directories ${CMAKE_SOURCE_DIR})
    set(targets)
    while(directories)
        list(POP_FRONT directories directory)
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        get_property(directory_targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        list(APPEND directories ${subdirectories})
        list(APPEND targets ${directory_targets})
    endwhile()

    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            continue()
        endif()
        if(PUFFOTRON_WARNINGS_AS_ERRORS)
            set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS ${warnings_as_errors})
        endif()

        puffotron_linked_interface_libraries(${target} libraries)
        foreach(library IN LISTS libraries)
            # Marked on the target itself: the framework's plug-in wrappers and our tests also name
            # these folders as include folders of their own, copied from the shared code.
            get_target_property(includes ${library} INTERFACE_INCLUDE_DIRECTORIES)
            if(includes)
                target_include_directories(${target} SYSTEM PRIVATE ${includes})
            endif()
            get_target_property(sources ${library} INTERFACE_SOURCES)
            foreach(source IN LISTS sources)
                if(source MATCHES "^sources-NOTFOUND$|\\$<")
                    continue()
                endif()
                get_property(options SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
                if(NOT no_warnings IN_LIST options)
                    set_property(SOURCE ${source} TARGET_DIRECTORY ${target}
                        APPEND PROPERTY COMPILE_OPTIONS ${no_warnings})
                endif()
            endforeach()
        endforeach()
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL puffotron_quiet_framework)
