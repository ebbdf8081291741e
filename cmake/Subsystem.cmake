# One static library per folder, built from every .cpp in it, and one GoogleTest executable
# from every .cpp in its tests/ folder. Globbing keeps parallel work on one folder from
# colliding in this file; CONFIGURE_DEPENDS makes a new file show up at the next build.
#
#   br_subsystem(<name> [DEPS lib...] [QT])
#
# QT links Qt 6 Widgets and PrintSupport privately; only framework/ui/ may use it.
function(br_subsystem name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::PrintSupport)
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}_tests PRIVATE
      BR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BR_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# One look at a real X server: runs the test program's screenshot cases under Xvfb, which grab
# their windows from the screen and check them by pixels; without xvfb-run the test is skipped.
#
#   br_screenshot_test(<test name> <test target> <gtest filter> PNG <file> | DIR)
#
# PNG names the picture a single-picture case leaves in the build folder; DIR lets the cases
# name their own pictures there.
find_program(XVFB_RUN xvfb-run)
function(br_screenshot_test name target filter)
  cmake_parse_arguments(ARG "DIR" "PNG" "" ${ARGN})
  if(NOT XVFB_RUN)
    add_test(NAME ${name} COMMAND sh -c "echo 'xvfb-run not found'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  if(ARG_PNG)
    set(where "BR_UI_SCREENSHOT_PNG=${CMAKE_BINARY_DIR}/${ARG_PNG}")
  else()
    set(where "BR_UI_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}")
  endif()
  add_test(NAME ${name}
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${target}>
                   --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;BR_UI_SCREENSHOT=1;${where}")
endfunction()

# The operator's scenarios: the whole test program under Xvfb with the openbox window manager
# (tools/with-openbox.sh), the input sent through the X server; without xvfb-run or openbox the
# test is skipped. The program's own settings folder is a fresh one inside the build folder.
#
#   br_operator_test(<test name> <test target>)
find_program(BR_OPENBOX openbox)
function(br_operator_test name target)
  if(NOT XVFB_RUN OR NOT BR_OPENBOX)
    add_test(NAME ${name} COMMAND sh -c "echo 'xvfb-run or openbox not found'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   ${CMAKE_SOURCE_DIR}/tools/with-openbox.sh $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/operator/config"
    # Ninety scenarios take about ten minutes under the sanitizers on a quiet machine.
    TIMEOUT 1800
    # Alone on the machine: an operator's pace, not a loaded machine's.
    RUN_SERIAL TRUE)
endfunction()
