# Runs the artwork generator into a scratch folder and compares every picture byte for byte with the
# committed one. Arguments: GENERATOR, OUTPUT, REFERENCE.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "artwork generator failed: ${result}")
endif()

file(GLOB committed RELATIVE "${REFERENCE}" "${REFERENCE}/*.png")
file(GLOB generated RELATIVE "${OUTPUT}" "${OUTPUT}/*.png")
list(SORT committed)
list(SORT generated)

if(NOT committed STREQUAL generated)
    message(FATAL_ERROR "picture sets differ: committed ${committed}, generated ${generated}")
endif()

foreach(name IN LISTS committed)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${REFERENCE}/${name}" "${OUTPUT}/${name}"
        RESULT_VARIABLE differs)

    if(differs)
        message(FATAL_ERROR "${name} differs from what the generator paints; run vulmer_artwork src/resources/images")
    endif()
endforeach()

list(LENGTH committed count)
message(STATUS "${count} pictures match")
