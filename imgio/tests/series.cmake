# File series (Multi-Load) and the wavelength, time and Z series import.
tarvine_add_test(NAME imgio_series_test
  SOURCES series_names_test.cpp multi_load_test.cpp series_import_test.cpp series_copy_test.cpp
  LIBS imgio_core LABELS unit)
