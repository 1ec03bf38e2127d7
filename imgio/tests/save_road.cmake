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
