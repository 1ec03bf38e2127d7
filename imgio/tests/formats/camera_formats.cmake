# The fixed-header camera formats: Photometrics, Princeton SPE, MIF,
# user-defined raw (with its dialog) and Visilog.
tarvine_add_test(NAME imgio_camera_formats_test
  SOURCES fixed_header/pmi_test.cpp fixed_header/spe_test.cpp fixed_header/mif_vlg_test.cpp
          fixed_header/raw_test.cpp
  LIBS imgio_core LABELS unit oracle)
tarvine_add_test(NAME imgio_camera_dialog_test QT
  SOURCES fixed_header/userdef_dialog_test.cpp
  LIBS imgio_core LABELS gui)
tarvine_add_test(NAME imgio_camera_exports_test
  SOURCES fixed_header/camera_exports_test.cpp LIBS ${CMAKE_DL_LIBS} LABELS unit)
if(TARGET imgio_camera_exports_test)
  add_dependencies(imgio_camera_exports_test imgio)
endif()
