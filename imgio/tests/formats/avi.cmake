# AVI files: the writers and the frame-rate form (offscreen), the reader.
tarvine_add_test(NAME imgio_avi_test QT
  SOURCES avi/avi_write_test.cpp avi/avi_read_test.cpp
  LIBS imgio_core LABELS unit gui oracle)
tarvine_add_test(NAME imgio_avi_exports_test
  SOURCES avi/avi_exports_test.cpp LIBS ${CMAKE_DL_LIBS} LABELS unit)
if(TARGET imgio_avi_exports_test)
  add_dependencies(imgio_avi_exports_test imgio)
endif()
