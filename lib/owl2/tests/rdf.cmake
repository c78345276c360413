if(TARGET tavoro_rdf)
  tavoro_test(owl2_rdf_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/rdf_graph_index_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/rdf_mapping_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/rdf_xml_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/rdf_corpus_test.cpp
      ${CMAKE_CURRENT_LIST_DIR}/rdf_reference_test.cpp
    LIBS tavoro_owl2)
endif()

# Random mutations of the corpus in both serialisations, saved and read back.
if(TARGET tavoro_rdf)
  tavoro_test(owl2_round_trip_fuzz_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/round_trip_fuzz_test.cpp
    LIBS tavoro_owl2)
endif()
