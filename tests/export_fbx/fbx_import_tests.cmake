# The FBX import: node matching, used-node discovery, file listing and extraction.
kinosdk_test(export_fbx_import_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/node_matching_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/used_nodes_matching_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/motion_extraction_test.cpp
  LIBS kv_export_fbx)
