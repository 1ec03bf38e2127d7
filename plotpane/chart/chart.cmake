# The on-line chart: chart/core is its Qt-free engine (measurements, series
# store, options file), chart/forms its windows and the PLOTPANE_ exports.
add_library(plotpane_chart_core STATIC
  chart/core/chart_measure.cpp
  chart/core/chart_sums.cpp
  chart/core/chart_series.cpp
  chart/core/chart_options_file.cpp
  chart/core/chart_placement.cpp
  chart/core/chart_engine.cpp)
set_target_properties(plotpane_chart_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(plotpane_chart_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/chart/core
  ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(plotpane_chart_core PUBLIC imagestore acqmeta platform_core common_pixel
  PRIVATE common_display)
# The measurement loops: vectorised at -O3 in every build but the sanitizer one.
if(NOT TARVINE_SANITIZE)
  set_source_files_properties(chart/core/chart_measure.cpp chart/core/chart_sums.cpp
    PROPERTIES COMPILE_OPTIONS "-O3")
endif()

# The windows and exports go into the plotpane library.
target_sources(plotpane PRIVATE
  chart/forms/ChartOptions.cpp
  chart/forms/OnLineChart.cpp
  chart/forms/KeepOnScreen.cpp
  chart/forms/Plotpane.cpp
  chart/forms/OverlayObjectRegions.cpp
  include/plotpane/OverlayObjectRegions.h
  include/plotpane/ChartOptions.h
  include/plotpane/OnLineChart.h
  include/plotpane/ChartSources.h
  include/plotpane/LeafInfo.h
  include/plotpane/plotpane.h)
target_include_directories(plotpane PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/chart/forms)
target_link_libraries(plotpane PRIVATE plotpane_chart_core foundation_widgets Qt6::Charts
  Qt6::PrintSupport)
