# The layer rule, checked on every build: a file may include headers of its own
# folder and of the folders below it, never of a folder above or beside it.
# Run as `cmake -DSOURCE_DIR=<tree> -DSTAMP=<file> -P check_layers.cmake`;
# any wrong-way include fails the build with the file, line and rule.
cmake_minimum_required(VERSION 3.25)

# Each folder and the folders it may include, its own included. The terminal
# back end and the file services stand side by side on the signals: neither
# includes the other, and the toolkit and the dialogs never include the
# terminal.
set(layer_console  console)
set(layer_signals  console signals)
set(layer_terminal console signals terminal)
set(layer_files    console signals files)
set(layer_toolkit  console signals files toolkit)
set(layer_screen   console signals files toolkit screen)
set(layer_entry    console signals files toolkit screen entry)
set(layer_main     console signals terminal files toolkit screen entry main)

set(wrong "")
foreach(folder console signals terminal files toolkit screen entry main)
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(src ${sources})
    file(STRINGS ${src} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT target IN_LIST layer_${folder})
        string(REPLACE ";" ", " allowed "${layer_${folder}}")
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${src})
        string(APPEND wrong "  ${rel}: ${line} (${folder}/ may include only: ${allowed})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(wrong)
  message(FATAL_ERROR "Includes against the layer rule (README, \"Layers\"):\n${wrong}")
endif()
file(TOUCH ${STAMP})
