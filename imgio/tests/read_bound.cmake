# Every reader held to what its file can hold, and the header probe to what
# the readers make.
tarvine_add_test(NAME imgio_read_bound_test
  SOURCES read_bound_test.cpp
  LIBS imgio_core ZLIB::ZLIB LABELS unit)
