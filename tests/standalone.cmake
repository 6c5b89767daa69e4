# The standalone program, started on a display of its own: it shows its window with the editor and
# exits cleanly when the window is closed.
add_test(NAME Standalone.ShowsEditorAndClosesCleanly
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-standalone.sh $<TARGET_FILE:Puffotron_Standalone>)
set_tests_properties(Standalone.ShowsEditorAndClosesCleanly PROPERTIES TIMEOUT 120)

# Where no display can be opened (DISPLAY unset, or naming a display that does not answer), the
# program says so in one line and exits with status 1 instead of crashing.
add_test(NAME Standalone.SaysWhyItCannotStartWithoutADisplay
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-standalone-without-display.sh $<TARGET_FILE:Puffotron_Standalone>)
set_tests_properties(Standalone.SaysWhyItCannotStartWithoutADisplay PROPERTIES TIMEOUT 180)
