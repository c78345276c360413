# The written order kept in step with edits.
tavoro_test(owl2_component_order_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/component_order_test.cpp
  LIBS tavoro_owl2)
