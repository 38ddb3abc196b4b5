# The model export: its settings file, rotation math, keys and export.
kinosdk_test(export_fbx_model_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/model_fbx_export_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_rotation_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_test_rig.cpp
    ${PROJECT_SOURCE_DIR}/tests/export/walk_take.cpp
    ${CMAKE_CURRENT_LIST_DIR}/write_settings_test.cpp
  LIBS kv_export_fbx
  RUN_ALONE
    WriteSettings.TemplateIsWrittenBesideTheHostOnlyWhenMissing
    WriteSettings.AnEmptyTemplateIsWrittenAgainAndAFailedOneSaysSo)

# The exported calls, through the shared library as a host loads it.
kinosdk_test(export_fbx_model_library_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/model_fbx_exports_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/model_test_rig.cpp
    ${PROJECT_SOURCE_DIR}/tests/export/walk_take.cpp
  LIBS kinovar kv_export_fbx kv_test_allocations)
