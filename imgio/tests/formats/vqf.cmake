tarvine_add_test(NAME imgio_vqf_test
  SOURCES vqf/vqf_reader_test.cpp
  LIBS imgio_core vqffileio_writer LABELS unit)
