# The OWL 2 <-> RDF mapping and the RDF/XML reader and writer; they need the RDF library's parser.
if(TARGET tavoro_rdf)
  list(APPEND OWL2_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rdf_graph_index.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rdf_to_owl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/owl_to_rdf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rdf_xml_writer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/rdf_xml_reader.cpp)
else()
  list(APPEND OWL2_SOURCES ${CMAKE_CURRENT_LIST_DIR}/rdf_xml_unavailable.cpp)
endif()
