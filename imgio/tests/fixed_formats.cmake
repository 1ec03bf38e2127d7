tarvine_add_test(NAME imgio_fixed_formats_test
  SOURCES fenestra_test.cpp kontron_test.cpp microvoxel_test.cpp biorad_pic_test.cpp
          microvoxel_pipeline_test.cpp fixed_formats_hostile_test.cpp fixed_formats_road_test.cpp
  LIBS imgio_core LABELS unit oracle)
