# The open road: identification, reads, the file record and its dialogs,
# and the header probe.
tarvine_add_test(NAME imgio_open_road_test
  SOURCES open_identify_test.cpp open_road_test.cpp open_record_test.cpp header_probe_test.cpp
  LIBS imgio_core LABELS unit)
