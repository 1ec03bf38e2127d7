# Windows bitmaps, Targa and Olympus GB200 files, one program each so that
# they run side by side.
tarvine_add_test(NAME imgio_dib_test SOURCES bmp/dib_test.cpp LIBS imgio_core ${CMAKE_DL_LIBS}
  LABELS unit oracle)
if(TARGET imgio_dib_test)
  add_dependencies(imgio_dib_test imgio)
endif()
tarvine_add_test(NAME imgio_tga_test SOURCES tga/tga_test.cpp LIBS imgio_core LABELS unit oracle)
tarvine_add_test(NAME imgio_gb200_test SOURCES gb200/gb200_test.cpp LIBS imgio_core LABELS unit oracle)
