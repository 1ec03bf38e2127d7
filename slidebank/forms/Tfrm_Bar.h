// The bar chart of one numeric parameter over the rows of one dataset: one
// bar per row (per scored cell) in key order, labelled with the record's
// identifier or, on request, its name.
#pragma once

#include "forms/ChartWindow.h"

class QBarSet;
class QCheckBox;
class QComboBox;
class QLabel;

class Tfrm_Bar : public ChartWindow {
    Q_OBJECT
public:
    // values: the dataset's values of datasetFieldName; none means every row.
    // Ends with a redraw of the first parameter.
    Tfrm_Bar(QWidget* owner, const ChartDataTable& dataTable,
             const std::vector<std::string>& parameterList, const std::string& datasetName,
             const std::optional<std::vector<std::string>>& values,
             const std::string& datasetFieldName);

    // Redraw: reads the rows again.
    void cbo_fieldsChange();

    // The bars drawn (null before a redraw that drew).
    QBarSet* BarSet() const { return set_; }

    QLabel* Label1;
    QComboBox* cbo_fields;
    QCheckBox* cbo_name;

protected:
    void Redraw() override { cbo_fieldsChange(); }

private:
    QBarSet* set_ = nullptr;
};
