tavoro_test(rdf_store_loader_test SOURCES tests/store_loader_test.cpp LIBS tavoro_rdf)
