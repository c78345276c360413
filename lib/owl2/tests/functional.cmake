# Functional-syntax reader, writer and renderer.
tavoro_test(owl2_functional_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/functional_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functional_writer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functional_corpus_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functional_mutation_test.cpp
  LIBS tavoro_owl2)

# The reader's own tests, the mutation test and the IRI handles' tests again, with the model, reader and writer sources compiled in
# directly under AddressSanitizer and UBSan, so that the library code itself is instrumented.
tavoro_test(owl2_functional_sanitize_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/functional_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/functional_mutation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iri_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../iri.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../error.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../prefix_mapping.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../component_set.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../node_pool.cpp
    ${OWL2_FUNCTIONAL_SOURCES}
    ${CMAKE_SOURCE_DIR}/lib/rdf/iri.cpp
  LIBS tavoro_unicode xxhash Boost::headers)
target_include_directories(owl2_functional_sanitize_test PRIVATE ${CMAKE_SOURCE_DIR}/lib)
target_compile_options(owl2_functional_sanitize_test PRIVATE ${TAVORO_SANITIZE_FLAGS})
target_link_options(owl2_functional_sanitize_test PRIVATE ${TAVORO_SANITIZE_FLAGS})
