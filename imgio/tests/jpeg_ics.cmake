# JPEG files and Image Cytometry Standard pairs.
tarvine_add_test(NAME imgio_ics_test
  SOURCES ics_read_test.cpp ics_write_test.cpp
  LIBS imgio_core LABELS unit oracle)
tarvine_add_test(NAME imgio_jpeg_test
  SOURCES jpeg_test.cpp
  LIBS imgio_core LABELS unit oracle)
