# Compiles one snippet as program code (-DVISTRELL_PROGRAM_CODE) and checks
# the outcome: with EXPECT set, the compiler must refuse it and its words
# must match every regular expression of the list EXPECT (GCC and clang
# word their diagnostics differently); without, it must compile.
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -DVISTRELL_PROGRAM_CODE -I ${SOURCE_DIR} ${SNIPPET}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(DEFINED EXPECT AND NOT EXPECT STREQUAL "")
  if(status EQUAL 0)
    message(FATAL_ERROR "${SNIPPET} compiled, but should be refused (${EXPECT})")
  endif()
  foreach(expected ${EXPECT})
    if(NOT out MATCHES "${expected}")
      message(FATAL_ERROR "${SNIPPET} was refused, but not for \"${expected}\":\n${out}")
    endif()
  endforeach()
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "${SNIPPET} should compile:\n${out}")
endif()
