# The model export: takes keyed onto users' FBX models, and its settings file.
include(jsoncpp)
target_sources(kv_export_fbx PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fbx_model_export_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_animation_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_fbx_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_rotation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/write_settings.cpp)
target_link_libraries(kv_export_fbx PUBLIC JsonCpp::JsonCpp)
