# The generators of the source picture, its coded form and the program icon. They run on the build machine,
# during the build: a native build includes this file directly, and a cross build includes it
# from the host-tools project in assets/host, which it builds with the build machine's own
# compiler. Both need nothing beyond the standard library and, for the icon's PNG files, libpng.
find_package(PNG REQUIRED)

add_executable(fine-color-make-picture ${CMAKE_CURRENT_LIST_DIR}/make_picture.cpp)
target_include_directories(fine-color-make-picture PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)

add_executable(fine-color-compress-picture ${CMAKE_CURRENT_LIST_DIR}/compress_picture.cpp)
target_include_directories(fine-color-compress-picture PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)

add_executable(fine-color-make-icon ${CMAKE_CURRENT_LIST_DIR}/make_icon.cpp)
target_include_directories(fine-color-make-icon PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(fine-color-make-icon PRIVATE PNG::PNG)
