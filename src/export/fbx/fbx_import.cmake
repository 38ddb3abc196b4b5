# The FBX import: node matching and used-node discovery (shared with the model
# export), the import state and file listing, and the motion extraction.
target_sources(kv_export_fbx PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/node_matching.cpp
  ${CMAKE_CURRENT_LIST_DIR}/used_nodes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fbx_import_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/motion_extraction.cpp)
