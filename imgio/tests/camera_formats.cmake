# The fixed-header camera formats: Photometrics, Princeton SPE, MIF,
# user-defined raw (with its dialog) and Visilog.
tarvine_add_test(NAME imgio_camera_formats_test
  SOURCES pmi_test.cpp spe_test.cpp mif_vlg_test.cpp raw_test.cpp
  LIBS imgio_core LABELS unit oracle)
tarvine_add_test(NAME imgio_camera_dialog_test QT
  SOURCES userdef_dialog_test.cpp
  LIBS imgio_core LABELS gui)
