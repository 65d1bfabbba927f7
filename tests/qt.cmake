# The tests of the Qt realisation's own and of the Linux program, included from
# tests/CMakeLists.txt (forms/qt/CMakeLists.txt names this file).

# The checks of the toolkit's environment, which need the toolkit's library but no application.
add_executable(fine-color-qt-unit-tests unit/qt_environment_test.cpp unit/start_guards_test.cpp)
target_link_libraries(fine-color-qt-unit-tests PRIVATE
  fine-color-forms-qt fine-color-test-support GTest::gtest_main)
gtest_discover_tests(fine-color-qt-unit-tests DISCOVERY_TIMEOUT 60)

# Widget tests of the real window, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Gui Test)
add_executable(fine-color-widget-tests gui/form1_test.cpp)
set_target_properties(fine-color-widget-tests PROPERTIES AUTOMOC ON)
target_link_libraries(fine-color-widget-tests PRIVATE
  fine-color-app-with-seam fine-color-picture fine-color-forms-qt fine-color-test-support Qt6::Test)
# The same suite runs at every scale factor of the table, on a screen of 1920 × 1080 and on
# one of 1024 × 768, each made by the offscreen platform: the window scales as a whole to the
# factor that fits, the boxes keep their pixel scale, and every device pixel shows one pixel of
# its picture. The tests work out what they expect from the screen they get.
foreach(screen 1920x1080 1024x768)
  string(REPLACE "x" ";" size ${screen})
  list(GET size 0 width)
  list(GET size 1 height)
  set(config ${CMAKE_CURRENT_BINARY_DIR}/offscreen-${screen}.json)
  file(WRITE ${config} "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
    "\"width\": ${width}, \"height\": ${height}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
    "\"dpr\": 1}]}\n")
  foreach(scale 1 1.25 1.5 2 3)
    if(screen STREQUAL "1920x1080")
      set(name widget-tests-scale-${scale})
    else()
      set(name widget-tests-${screen}-scale-${scale})
    endif()
    add_test(NAME ${name} COMMAND fine-color-widget-tests)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen:configfile=${config};QT_SCALE_FACTOR=${scale};XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime")
  endforeach()
endforeach()

# End to end: the installed program in Xvfb under a window manager, driven with xdotool. The
# fixture installs the build into a staging prefix first; FINE_COLOR_E2E_BINARY points the
# test at another installed binary instead, such as the packaged one.
add_executable(fine-color-e2e-test e2e/e2e_test.cpp)
set_target_properties(fine-color-e2e-test PROPERTIES AUTOMOC ON)
target_link_libraries(fine-color-e2e-test PRIVATE
  fine-color-forms fine-color-picture fine-color-test-support Qt6::Test Qt6::Gui)

set(FINE_COLOR_STAGE ${CMAKE_BINARY_DIR}/stage)
add_test(NAME install-to-stage
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${FINE_COLOR_STAGE})
set_tests_properties(install-to-stage PROPERTIES FIXTURES_SETUP staged)

if(DEFINED ENV{FINE_COLOR_E2E_BINARY})
  set(e2e_binary $ENV{FINE_COLOR_E2E_BINARY})
else()
  set(e2e_binary ${FINE_COLOR_STAGE}/${CMAKE_INSTALL_BINDIR}/fine-color)
endif()
set(e2e_env "FINE_COLOR_BINARY=${e2e_binary}")
# The sanitizers' runtime cannot work within some resource limits (tests/e2e/e2e_test.cpp).
if(CMAKE_CXX_FLAGS MATCHES "sanitize=[a-z,]*address")
  list(APPEND e2e_env "FINE_COLOR_E2E_ADDRESS_SANITIZER=1")
endif()
add_test(NAME end-to-end COMMAND fine-color-e2e-test)
set_tests_properties(end-to-end PROPERTIES
  FIXTURES_REQUIRED staged
  RUN_SERIAL ON
  TIMEOUT 600
  ENVIRONMENT "${e2e_env}")

# End to end for the Windows program: the same screenshots, of fine-color.exe under Wine. It is
# a program of the build machine, built here where the toolkit is; the Windows build's tests
# run it (tests/win32).
add_executable(fine-color-wine-e2e-test e2e/wine_e2e_test.cpp)
set_target_properties(fine-color-wine-e2e-test PROPERTIES AUTOMOC ON)
target_link_libraries(fine-color-wine-e2e-test PRIVATE
  fine-color-forms fine-color-picture fine-color-test-support Qt6::Test Qt6::Gui)

add_executable(fine-color-soak-test gui/soak_test.cpp)
set_target_properties(fine-color-soak-test PROPERTIES AUTOMOC ON)
target_link_libraries(fine-color-soak-test PRIVATE
  fine-color-app-with-seam fine-color-picture fine-color-forms-qt Qt6::Test)
add_test(NAME soak COMMAND fine-color-soak-test)
set_tests_properties(soak PROPERTIES
  TIMEOUT 1200
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_CURRENT_BINARY_DIR}/runtime")

# The desktop entry and the metadata pass the ecosystem's validators.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
find_program(APPSTREAMCLI appstreamcli REQUIRED)
add_test(NAME desktop-entry-validates COMMAND ${DESKTOP_FILE_VALIDATE} ${FINE_COLOR_DESKTOP_FILE})
add_test(NAME metainfo-validates
  COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${FINE_COLOR_METAINFO_FILE})

add_subdirectory(wayland)
