# setup_subsystem(<name> [EXCLUDE files...] [DEPENDS libs...]): a static
# library of every source file in the current folder.
function(setup_subsystem name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    foreach(_x ${ARG_EXCLUDE})
        list(REMOVE_ITEM _sources ${CMAKE_CURRENT_SOURCE_DIR}/${_x})
    endforeach()
    if(_sources)
        add_library(${name} STATIC ${_sources})
        set(_scope PUBLIC)
    else()
        add_library(${name} INTERFACE)
        set(_scope INTERFACE)
    endif()
    target_include_directories(${name} ${_scope} ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} ${_scope} ${ARG_DEPENDS})
endfunction()

# setup_unit_tests(<name> DEPENDS libs...): one GoogleTest executable of every
# source file in the current folder, run by ctest under Wine.
function(setup_unit_tests name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT _sources)
        return()
    endif()
    add_executable(${name} ${_sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600
        ENVIRONMENT "SETUP_UNIT_PREFIX=${PROJECT_BINARY_DIR}/wine/unit-${name}")
endfunction()
