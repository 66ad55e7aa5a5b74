# cmake -DSOURCE=FILE -DOUTPUT=FILE -DPATCHES=LIST -P patch_file.cmake
# Writes OUTPUT as SOURCE with each patch of PATCHES applied in its order. A patch that does not apply as it stands
# fails the build, so that a changed upstream file is never built half mended.
foreach(variable SOURCE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "patch_file.cmake needs ${variable}")
  endif()
endforeach()
find_program(patch_program patch REQUIRED)

set(work "${OUTPUT}.work")
file(COPY_FILE "${SOURCE}" "${work}")
foreach(patch IN LISTS PATCHES)
  execute_process(
    COMMAND "${patch_program}" --silent --forward --fuzz=0 --no-backup-if-mismatch --reject-file=- "${work}" "${patch}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE "${work}")
    message(FATAL_ERROR "${patch} does not apply to ${SOURCE}:\n${output}")
  endif()
endforeach()
file(RENAME "${work}" "${OUTPUT}")
