# Windows's own DLLs that only some runs need (the sockets of `quavsongs
# serve`, the print spooler, random bytes, the login name) are linked to load
# at their first use, not as the program starts: under Wine each such DLL
# costs every run milliseconds of start-up, whatever it does. Each is loaded
# from System32 alone by platform/files/windows/system_library.h before its
# first call.
#
# quav_delay_load(target PUBLIC|PRIVATE dll...) links `target` to a
# delay-import library of each DLL, made here once from MinGW-w64's own
# import library (every function it names) with dlltool.
find_program(QUAV_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
find_program(QUAV_NM NAMES x86_64-w64-mingw32-nm REQUIRED)

function(quav_delay_load target scope)
  foreach(dll IN LISTS ARGN)
    get_filename_component(stem ${dll} NAME_WE)
    set(delay_lib ${CMAKE_BINARY_DIR}/delay-load/lib${stem}_delay.a)
    if(NOT EXISTS ${delay_lib})
      find_library(import_lib_${stem} NAMES ${stem} REQUIRED)
      execute_process(COMMAND ${QUAV_NM} ${import_lib_${stem}} OUTPUT_VARIABLE symbols
                      COMMAND_ERROR_IS_FATAL ANY)
      string(REGEX MATCHALL " I __imp_[A-Za-z0-9_@?]+" imports "${symbols}")
      list(TRANSFORM imports REPLACE " I __imp_" "")
      list(REMOVE_DUPLICATES imports)
      list(JOIN imports "\n" exports)
      set(def ${CMAKE_BINARY_DIR}/delay-load/${stem}.def)
      file(WRITE ${def} "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
      execute_process(COMMAND ${QUAV_DLLTOOL} --input-def ${def} --dllname ${dll}
                              --output-delaylib ${delay_lib} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    target_link_libraries(${target} ${scope} ${delay_lib})
  endforeach()
endfunction()
