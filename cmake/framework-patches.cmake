# The framework's VST3 client (juce_audio_plugin_client_VST3) is compiled from a copy of Debian's
# juce_VST3_Wrapper.cpp with cmake/patches/juce_VST3_Wrapper.patch applied: the client trusts what
# a host or a project file hands it (see the patch's header). The copy lives in the build tree and
# replaces the target's sources; the rest of the framework is compiled as installed.
set(puffotron_vst3_client_original "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
set(puffotron_vst3_client_unit "${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(puffotron_vst3_client_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce_VST3_Wrapper.patch")
set(puffotron_vst3_client_copy "${CMAKE_BINARY_DIR}/framework-patches/juce_VST3_Wrapper.cpp")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${puffotron_vst3_client_original}" "${puffotron_vst3_client_patch}")

find_program(PUFFOTRON_PATCH_PROGRAM patch)
if(NOT PUFFOTRON_PATCH_PROGRAM)
    message(FATAL_ERROR "The 'patch' program is missing (Debian package 'patch'): "
        "scripts/setup-debian.sh run installs it")
endif()

# Applied without fuzz into a scratch file, which replaces the copy only when it differs, so that a
# new configure does not rebuild the client.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/framework-patches")
set(puffotron_vst3_client_scratch "${puffotron_vst3_client_copy}.new")
execute_process(
    COMMAND "${PUFFOTRON_PATCH_PROGRAM}" --batch --fuzz=0 --no-backup-if-mismatch --reject-file=-
            --output=${puffotron_vst3_client_scratch} --input=${puffotron_vst3_client_patch}
            "${puffotron_vst3_client_original}"
    RESULT_VARIABLE puffotron_patch_result
    OUTPUT_VARIABLE puffotron_patch_output
    ERROR_VARIABLE puffotron_patch_output)
if(NOT puffotron_patch_result EQUAL 0)
    file(REMOVE "${puffotron_vst3_client_scratch}")
    message(FATAL_ERROR "cmake/patches/juce_VST3_Wrapper.patch no longer applies to "
        "${puffotron_vst3_client_original} (another JUCE version?): ${puffotron_patch_output}")
endif()
file(COPY_FILE "${puffotron_vst3_client_scratch}" "${puffotron_vst3_client_copy}" ONLY_IF_DIFFERENT)
file(REMOVE "${puffotron_vst3_client_scratch}")

get_target_property(puffotron_vst3_client_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND puffotron_vst3_client_sources "${puffotron_vst3_client_unit}" puffotron_vst3_client_index)
if(puffotron_vst3_client_index EQUAL -1)
    message(FATAL_ERROR "juce_audio_plugin_client_VST3 no longer compiles ${puffotron_vst3_client_unit}: "
        "cmake/framework-patches.cmake must learn where the VST3 client is compiled")
endif()
list(REMOVE_AT puffotron_vst3_client_sources ${puffotron_vst3_client_index})
list(APPEND puffotron_vst3_client_sources "${puffotron_vst3_client_copy}")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${puffotron_vst3_client_sources}")

# The copy includes the client's helpers by paths relative to the original's folder.
set_source_files_properties("${puffotron_vst3_client_copy}" PROPERTIES
    INCLUDE_DIRECTORIES "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
