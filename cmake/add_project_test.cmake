include(GoogleTest)

# add_project_test(<name> SOURCES <files...> LIBS <targets...> [MAIN <target>] [ENV <VAR=value...>]
#                  [SERIAL])
# One GoogleTest program, linked against the very libraries that ship. Its main is GoogleTest's
# unless MAIN names the target that brings one. Tests that need the server's fixed port claim it
# at run time (test_support::ShippedPortClaim), so programs run side by side. The tests of a
# SERIAL program run with nothing else beside them: they time a server under attack, and other
# tests' load on this small machine would be measured with it.
function(add_project_test name)
  cmake_parse_arguments(ARG "SERIAL" "MAIN" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(NOT ARG_MAIN)
    set(ARG_MAIN GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest ${ARG_MAIN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  set(serial "")
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  # Parameterized cases carry names of their own; the printed parameter would only repeat them.
  gtest_discover_tests(${name}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 30
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENV}" ${serial})
endfunction()
