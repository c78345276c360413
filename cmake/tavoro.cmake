# Helpers shared by every folder's CMakeLists.

# tavoro_test(NAME SOURCES... LIBS ...): a GoogleTest binary registered with ctest. The corpus folder is passed to
# the tests as TAVORO_CORPUS_DIR, and a scratch folder inside the build tree as TAVORO_TEST_TMP.
function(tavoro_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    TAVORO_CORPUS_DIR="${TAVORO_CORPUS_DIR}"
    TAVORO_TEST_TMP="${CMAKE_BINARY_DIR}/test-tmp")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# Flags for the sanitizer builds of the readers' mutation tests.
set(TAVORO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1)
