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

# One look at a real X server: runs the test program's screenshot cases under a virtual X server
# of their own (tools/with-xserver.sh: Xvfb on the first free display, so that several can run at
# once), which grab their windows from the screen and check them by pixels; without Xvfb the
# test is skipped.
#
#   br_screenshot_test(<test name> <test target> <gtest filter> PNG <file> | DIR)
#
# PNG names the picture a single-picture case leaves in the build folder; DIR lets the cases
# name their own pictures there.
find_program(BR_XVFB Xvfb)
function(br_screenshot_test name target filter)
  cmake_parse_arguments(ARG "DIR" "PNG" "" ${ARGN})
  if(NOT BR_XVFB)
    add_test(NAME ${name} COMMAND sh -c "echo 'Xvfb not found'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  if(ARG_PNG)
    set(where "BR_UI_SCREENSHOT_PNG=${CMAKE_BINARY_DIR}/${ARG_PNG}")
  else()
    set(where "BR_UI_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}")
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/tools/with-xserver.sh $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;BR_UI_SCREENSHOT=1;${where}")
endfunction()

# The operator's scenarios: the whole test program split into shards that run side by side, each
# on a virtual X server of its own with the openbox window manager (tools/with-xserver.sh,
# tools/with-openbox.sh) and a settings folder of its own inside the build folder; the input is
# sent through the X server. Without Xvfb or openbox the tests are skipped.
#
#   br_operator_test(<test name> <test target> SHARDS <n>)
#
# The shards are CTests <test name>_1 ... <test name>_<n>; GoogleTest deals the scenarios out
# among them.
find_program(BR_OPENBOX openbox)
function(br_operator_test name target)
  cmake_parse_arguments(ARG "" "SHARDS" "" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(NOT BR_XVFB OR NOT BR_OPENBOX)
    add_test(NAME ${name} COMMAND sh -c "echo 'Xvfb or openbox not found'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  foreach(shard RANGE 1 ${ARG_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${name}_${shard}
             COMMAND ${CMAKE_SOURCE_DIR}/tools/with-xserver.sh
                     ${CMAKE_SOURCE_DIR}/tools/with-openbox.sh $<TARGET_FILE:${target}>)
    set_tests_properties(${name}_${shard} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/operator/config-${shard};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
      # A shard takes under a minute alone; the sanitizers and a machine loaded far past its
      # cores take up to several times that (20 minutes allowed). On top of that, the waits that
      # run out may spend four waits' time of two minutes each (OperatorFixture.h: kWaitSeconds,
      # kWaitsThatRunOut), and the program's end after the last of them its own: a shard of failing
      # scenarios ends with its failures named before CTest stops it. BR_WAIT_SCALE stretches the
      # waits; give ctest a --timeout to match.
      TIMEOUT 2100
      LABELS operator)
  endforeach()
endfunction()
