# Runs PROGRAM with the arguments ARGS ("|"-separated) and makes its standard
# output the file OUT. A failing program fails the build and leaves no file,
# so that a half-written page or script is never installed.
#   cmake -DPROGRAM=... -DARGS=a|b -DOUT=... -P run_to_file.cmake
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${args} OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "${PROGRAM} ${args}: ${status}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
