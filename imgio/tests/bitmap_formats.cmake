# Windows bitmaps, Targa and Olympus GB200 files.
tarvine_add_test(NAME imgio_bitmap_formats_test
  SOURCES tga_test.cpp dib_test.cpp gb200_test.cpp
  LIBS imgio_core LABELS unit oracle)
