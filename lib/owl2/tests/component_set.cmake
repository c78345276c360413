# The written order kept in step with edits, the node pool behind the component set, the IRI handles and the
# language tags of literals.
tavoro_test(owl2_component_set_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/component_order_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/node_pool_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/iri_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/language_tag_test.cpp
  LIBS tavoro_owl2)
