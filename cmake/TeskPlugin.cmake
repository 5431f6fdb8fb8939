# add_tesk_plugin(name SOURCES ... [LIBS ...] [OUTPUT_DIR dir])
#
# Builds one plug-in library the way the host expects every plug-in: a shared
# object without the "lib" prefix (restore_plugin.so) in ${PROJECT_BINARY_DIR}/bin/modules,
# which is `modules/` beside the programs. Test plug-ins pass OUTPUT_DIR to land
# in a folder of their own instead, so discovery never finds them by accident.
#
# Only the exports of the contract (plugins/PluginContract.h) are visible: the
# code is compiled with hidden visibility and linked with a version script that
# makes everything else local, so each plug-in keeps its own copy of the image
# core's globals. g++ also gets -fno-gnu-unique: a unique symbol (some template
# and inline statics) makes glibc keep the library loaded forever, which would
# break the rule that a plug-in is unloaded after every use.

set(TESK_PLUGIN_VERSION_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/TeskPlugin.map")

function(add_tesk_plugin name)
  cmake_parse_arguments(P "" "OUTPUT_DIR" "SOURCES;LIBS" ${ARGN})
  if(P_OUTPUT_DIR)
    set(P_INSTALL FALSE)
  else()
    set(P_INSTALL TRUE)
  endif()
  if(NOT P_SOURCES)
    message(FATAL_ERROR "add_tesk_plugin(${name}): no SOURCES given")
  endif()
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR "${PROJECT_BINARY_DIR}/bin/modules")
  endif()

  add_library(${name} MODULE ${P_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${P_OUTPUT_DIR}"
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS "${TESK_PLUGIN_VERSION_SCRIPT}")
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  target_link_options(${name} PRIVATE "LINKER:--version-script=${TESK_PLUGIN_VERSION_SCRIPT}")
  # The platform layer is shared and already loaded by the host; the plug-in
  # finds it there, or beside the programs one folder up from modules/.
  target_link_libraries(${name} PRIVATE teskplatform ${P_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_property(TARGET ${name} APPEND PROPERTY BUILD_RPATH "$ORIGIN/.." "${PROJECT_BINARY_DIR}/bin")
  # The system's plug-ins are installed into modules/ of the program folder;
  # test plug-ins, built into a folder of their own, never are.
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  if(P_INSTALL)
    install(TARGETS ${name} LIBRARY DESTINATION ${TESK_INSTALL_DIR}/modules)
  endif()
endfunction()
