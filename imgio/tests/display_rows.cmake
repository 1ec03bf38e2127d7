# The display rows of one plane shared among the row-band pool's threads:
# the same bytes as on one thread, for odd widths and heights.
tarvine_add_test(NAME imgio_display_rows_test SOURCES display_row_bands_test.cpp
  LIBS imgio_core LABELS unit)
