# Fails when a source of the programs or plug-ins (anything outside tests/,
# fuzz/ and bench/) includes the header of the switch that skips the safe-file
# sync or calls the switch, other than the header itself and the file that
# defines it.
set(found "")
foreach(folder platform Biggraphics imaging ui host plugins cli)
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.h")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${ROOT}" "${source}")
    if(name STREQUAL "platform/SafeFile.cpp" OR name STREQUAL "platform/SafeFileTesting.h")
      continue()
    endif()
    file(STRINGS "${source}" hits REGEX "#[ \t]*include.*SafeFileTesting\\.h|SkipSafeFileSync")
    if(hits)
      list(APPEND found "${name}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "only tests and fuzz targets may skip the safe-file sync, but these use it: ${found}")
endif()
