include(GoogleTest)

# dravenil_library(<name> [DEPENDS <targets>...] [PRIVATE_DEPENDS <targets>...]
#                  [TEST_DEPENDS <targets>...])
#
# One engine library per folder: include/<name>/ (public), src/*.cpp, tests/*_test.cpp
# (one GoogleTest binary, <name>-tests) and bench/*.cpp (one benchmark program per file).
# The library and its tests compile in unity batches (cmake/Unity.cmake).
function(dravenil_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE_DEPENDS;TEST_DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.c)
  add_library(${name} ${sources})
  target_include_directories(${name} PUBLIC ${dir}/include PRIVATE ${dir}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  dravenil_unity(${name})

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(tests)
    add_executable(${name}-tests ${tests})
    target_include_directories(${name}-tests PRIVATE ${dir}/src ${dir}/tests
                               ${CMAKE_SOURCE_DIR}/engine/testing/include)
    target_link_libraries(${name}-tests PRIVATE ${name} ${ARG_PRIVATE_DEPENDS}
                          ${ARG_TEST_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name}-tests PRIVATE
      DRAVENIL_TESTDATA_DIR="${DRAVENIL_TESTDATA_DIR}"
      DRAVENIL_FIXTURES_DIR="${dir}/tests/fixtures")
    dravenil_unity(${name}-tests)
    gtest_discover_tests(${name}-tests DISCOVERY_MODE PRE_TEST
                         PROPERTIES TIMEOUT 600)
  endif()

  if(DRAVENIL_BENCHMARKS)
    file(GLOB benches CONFIGURE_DEPENDS ${dir}/bench/*.cpp)
    foreach(bench IN LISTS benches)
      get_filename_component(stem ${bench} NAME_WE)
      add_executable(${name}-${stem} ${bench})
      target_include_directories(${name}-${stem} PRIVATE ${dir}/src)
      target_link_libraries(${name}-${stem} PRIVATE ${name} ${ARG_PRIVATE_DEPENDS}
                            benchmark::benchmark)
      set_target_properties(${name}-${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                            ${CMAKE_BINARY_DIR}/bench)
    endforeach()
  endif()
endfunction()
