tarvine_add_test(NAME imgio_fixed_formats_test
  SOURCES fenestra/fenestra_test.cpp kontron/kontron_test.cpp microvoxel/microvoxel_test.cpp
          biorad_pic/biorad_pic_test.cpp microvoxel/microvoxel_pipeline_test.cpp
          shared_io/fixed_formats_hostile_test.cpp shared_io/fixed_formats_road_test.cpp
  LIBS imgio_core LABELS unit oracle)
