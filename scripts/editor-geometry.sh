# shellcheck shell=bash disable=SC2034
# The editor's layout in design units (PuffotronEditor), for the scripts that look at or click
# into the standalone program's window. Sourced, not run. The editor test
# EditorGeometry.ScriptsUseTheEditorsLayout checks these values against the editor itself.
editor_width=980
editor_height=680
# The on-screen keyboard: its bounds on the canvas and its white keys, C1 (note 24) to C7 (96).
keyboard_x=16
keyboard_y=480
keyboard_width=948
keyboard_height=186
keyboard_white_keys=43
