# The FBX import: node matching, used-node discovery, file listing and extraction.
kinosdk_test(export_fbx_import_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/node_matching_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/used_nodes_matching_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/motion_extraction_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/import_listing_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/import_samples_extraction_test.cpp
  LIBS kv_export_fbx kv_test_allocations)

# The import's exported calls, through the shared library as a host loads it.
kinosdk_test(export_fbx_import_library_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fbx_import_exports_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/export/walk_take.cpp
  LIBS kinovar kv_fbxio kv_test_support)
target_include_directories(export_fbx_import_library_tests PRIVATE ${PROJECT_SOURCE_DIR}/src)
