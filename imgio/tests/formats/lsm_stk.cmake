tarvine_add_test(NAME imgio_lsm_stk_test
  SOURCES stk/stk_reader_test.cpp lsm/lsm_reader_test.cpp
  LIBS imgio_core LABELS unit oracle)
