# The open road: identification, reads, the file record and its dialogs,
# and the header probe.
tarvine_add_test(NAME imgio_open_road_test
  SOURCES open_identify_test.cpp open_road_test.cpp open_record_test.cpp header_probe_test.cpp
  LIBS imgio_core LABELS unit)
tarvine_add_test(NAME imgio_open_dialogs_gui_test QT
  SOURCES open_dialogs_gui_test.cpp
  LIBS imgio_core LABELS unit gui)
tarvine_add_test(NAME imgio_open_exports_test
  SOURCES open_exports_test.cpp LIBS ${CMAKE_DL_LIBS} LABELS unit)
if(TARGET imgio_open_exports_test)
  # The exported header only: the calls are reached through dlsym.
  target_include_directories(imgio_open_exports_test PRIVATE ${CMAKE_SOURCE_DIR}/imgio/include
    ${CMAKE_SOURCE_DIR}/imagestore/include)
  add_dependencies(imgio_open_exports_test imgio)
endif()
