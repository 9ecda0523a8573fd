# The test Build.AWarningOfOurCodeFailsTheCiBuild: the CI build (QZ_CI set in
# the environment of the test command) is made with QZ_WERROR, and with it a
# warning of our own code is an error. Run as
#   cmake -DCXX=... -DOPTS=a|b|c -DWERROR=ON|OFF -DSRC=... -P werror_probe.cmake
string(REPLACE "|" ";" opts "${OPTS}")
if(NOT WERROR)
  if(DEFINED ENV{QZ_CI})
    message(FATAL_ERROR "The CI build was configured without -DQZ_WERROR=ON: a new warning would not fail it")
  endif()
  message("QZ_WERROR off: nothing to check outside CI")
  return()
endif()
execute_process(COMMAND ${CXX} ${opts} -std=c++20 -fsyntax-only ${SRC} RESULT_VARIABLE clean_rc ERROR_VARIABLE clean_err)
if(NOT clean_rc EQUAL 0)
  message(FATAL_ERROR "The probe without its warning does not compile:\n${clean_err}")
endif()
execute_process(COMMAND ${CXX} ${opts} -std=c++20 -fsyntax-only -DQZ_WARN ${SRC} RESULT_VARIABLE warn_rc ERROR_VARIABLE warn_err)
if(warn_rc EQUAL 0)
  message(FATAL_ERROR "An unused variable did not fail the build; the options were: ${opts}")
endif()
if(NOT warn_err MATCHES "unused")
  message(FATAL_ERROR "The probe failed for another reason than its warning:\n${warn_err}")
endif()
message("An unused variable fails the build, as every warning of our code does")
