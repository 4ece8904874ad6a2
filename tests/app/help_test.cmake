# Asking the furrow program for help, every way a player might: each prints the usage of every
# command with every option of `furrow play`, on standard output, and exits 0.
# Run as: cmake -DFURROW=path/to/furrow -P help_test.cmake
set(asks "--help" "-h" "help" "play|--help" "play|-h" "play|--size|640x360|--help"
         "play|--headless|--help")
foreach(ask ${asks})
  string(REPLACE "|" ";" args "${ask}")
  execute_process(COMMAND ${FURROW} ${args} RESULT_VARIABLE code OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    message(SEND_ERROR "furrow ${args}: exit ${code}, expected 0; stderr: ${err}")
  endif()
  foreach(want "usage: furrow <command>" "autoplay jam" "usage: furrow play" "--screenshot FILE"
          "--after SECONDS" "--headless" "--seconds S" "--help, -h")
    string(FIND "${out}" "${want}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "furrow ${args}: the usage lacks \"${want}\"; got:\n${out}")
    endif()
  endforeach()
endforeach()
