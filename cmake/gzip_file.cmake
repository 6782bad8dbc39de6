# Compresses one file as Debian wants it installed: gzip -9, with no name and
# no time stamp in the header, so the same input always gives the same bytes.
#   cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P cmake/gzip_file.cmake
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUTPUT})
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
