# Functional-style syntax: lexer and keyword table, reader, writer and one-line renderer.
set(OWL2_FUNCTIONAL_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/functional_keywords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/functional_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/functional_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/names.cpp
)
list(APPEND OWL2_SOURCES ${OWL2_FUNCTIONAL_SOURCES})
