list(APPEND RDF_SOURCES ${CMAKE_CURRENT_LIST_DIR}/piece_terms.cpp ${CMAKE_CURRENT_LIST_DIR}/store_loader.cpp)
