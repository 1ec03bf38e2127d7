# JPEG files and Image Cytometry Standard pairs.
tarvine_add_test(NAME imgio_ics_test
  SOURCES ics/ics_read_test.cpp ics/ics_write_test.cpp
  LIBS imgio_core LABELS unit oracle)
tarvine_add_test(NAME imgio_jpeg_test
  SOURCES jpeg/jpeg_test.cpp jpeg/jpeg_split_decode_test.cpp
  LIBS imgio_core LABELS unit oracle)

# libics, the reference ICS library, judges our pairs through a small
# program built for the tests only.
if(TARVINE_BUILD_TESTS)
  find_library(ICS_LIBRARY ics REQUIRED)
  add_executable(ics_libics_tool ics/ics_libics_tool.c)
  target_link_libraries(ics_libics_tool PRIVATE ${ICS_LIBRARY})
  tarvine_add_test(NAME imgio_ics_libics_test
    SOURCES ics/ics_libics_test.cpp
    LIBS imgio_core LABELS unit oracle)
  target_compile_definitions(imgio_ics_libics_test PRIVATE
    ICS_LIBICS_TOOL="$<TARGET_FILE:ics_libics_tool>")
  add_dependencies(imgio_ics_libics_test ics_libics_tool)
endif()
