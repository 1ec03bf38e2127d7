# The save road, the single-file size limit and split saves.
tarvine_add_test(NAME imgio_save_road_test
  SOURCES save_road_test.cpp
  LIBS imgio_core platform_gui LABELS unit)
tarvine_add_test(NAME imgio_split_save_test
  SOURCES split_save_test.cpp
  LIBS imgio_core LABELS unit)
tarvine_add_test(NAME imgio_size_limit_test
  SOURCES size_limit_test.cpp
  LIBS imgio_core platform_gui LABELS unit oracle)
tarvine_add_test(NAME imgio_set_limit_form_test QT
  SOURCES set_limit_form_test.cpp
  LIBS imgio_core platform_gui LABELS gui)
tarvine_add_test(NAME imgio_save_exports_test
  SOURCES save_exports_test.cpp LIBS ${CMAKE_DL_LIBS} LABELS unit)
if(TARGET imgio_save_exports_test)
  # The exported headers only: the calls are reached through dlsym.
  target_include_directories(imgio_save_exports_test PRIVATE ${CMAKE_SOURCE_DIR}/imgio/include
    ${CMAKE_SOURCE_DIR}/imagestore/include)
  add_dependencies(imgio_save_exports_test imgio)
endif()
