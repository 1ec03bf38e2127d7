// The options of a multi-database chart: its title, the legend, the ranges
// of both axes and, for a 3-D chart, its view. Edits the values it is given;
// they take effect when the dialog closes with OK.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "core/charts/view3d.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

struct ChartOptionValues {
    QString title;
    bool legend = true;
    double leftMinimum = 0;
    double leftMaximum = 0;
    double bottomMinimum = 0;
    double bottomMaximum = 0;
    std::optional<slidebank::View3d> view; // only for a 3-D chart
};

class Tfrm_ChartOptions : public QDialog {
    Q_OBJECT
public:
    Tfrm_ChartOptions(QWidget* owner, const QString& caption, const ChartOptionValues& values);

    // The values as the dialog shows them.
    ChartOptionValues Values() const;

    // Shows the dialog modally; true for OK. Tests replace it.
    static std::function<bool(Tfrm_ChartOptions&)> Run;

    QLineEdit* edit_title;
    QCheckBox* chk_legend;
    QDoubleSpinBox* edit_leftMin;
    QDoubleSpinBox* edit_leftMax;
    QDoubleSpinBox* edit_bottomMin;
    QDoubleSpinBox* edit_bottomMax;
    QSpinBox* spn_elevation = nullptr;
    QSpinBox* spn_rotation = nullptr;
    QSpinBox* spn_perspective = nullptr;
    QSpinBox* spn_zoom = nullptr;

private:
    ChartOptionValues values_;
};
