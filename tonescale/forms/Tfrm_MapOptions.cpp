/*
 * Edits one set of map options held by the library, writing each accepted change straight back so
 * that it applies while the form is still open. Each handler reads the current set, replaces one
 * field and stores the whole set again. The copy taken when the form is shown serves two ends:
 * Cancel writes it back, and Ok compares against it to decide whether saving is needed.
 */
#include "Tfrm_MapOptions.h"

#include "contrast_maths.h"
#include "number_text.h"

#include <QKeyEvent>

#include <cmath>

using namespace tonescale;

namespace {

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The library is kept by reference and must outlive the form. Child widgets belong to their Qt
// parents, so nothing here is deleted by hand.
Tfrm_MapOptions::Tfrm_MapOptions(Library& library, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      library_(library) {
    setWindowTitle("Map Options");
    setFixedSize(314, 213);
    GroupBox1 = new QGroupBox("Saturation Warning", this);
    GroupBox1->setGeometry(8, 4, 298, 76);
    lbl_SaturationLevel = new QLabel("Saturation Level", GroupBox1);
    lbl_SaturationLevel->setGeometry(10, 22, 110, 16);
    txt_SaturationLevel = new TZQEdit(GroupBox1);
    txt_SaturationLevel->setGeometry(130, 20, 90, 20);
    lbl_SatusationCount = new QLabel("Saturation Count", GroupBox1);
    lbl_SatusationCount->setGeometry(10, 48, 110, 16);
    txt_SaturationCount = new TZQEdit(GroupBox1);
    txt_SaturationCount->setGeometry(130, 46, 90, 20);
    grp_autoMapOptions = new QGroupBox("Auto-map Options", this);
    grp_autoMapOptions->setGeometry(8, 84, 298, 84);
    lbl_SamplingDensity = new QLabel("Number of Pixels Sampled (max)", grp_autoMapOptions);
    lbl_SamplingDensity->setGeometry(10, 22, 190, 16);
    cbo_SamplingDensity = new QComboBox(grp_autoMapOptions);
    cbo_SamplingDensity->addItems({"16K", "32K", "64K", "128K", "256K", "All"});
    cbo_SamplingDensity->setGeometry(204, 20, 80, 22);
    lbl_autoMapThreshold = new QLabel("Smoothing Threshold", grp_autoMapOptions);
    lbl_autoMapThreshold->setGeometry(10, 52, 190, 16);
    txt_smoothingThreshold = new QLineEdit(grp_autoMapOptions);
    txt_smoothingThreshold->setGeometry(204, 50, 80, 20);
    cmd_Ok = new QPushButton("Ok", this);
    cmd_Ok->setGeometry(148, 178, 75, 25);
    cmd_Cancel = new QPushButton("Cancel", this);
    cmd_Cancel->setGeometry(231, 178, 75, 25);

    txt_SaturationLevel->OnChange = [this](TZQEdit*) { txt_SaturationLevelChange(); };
    // Reset reads the library's current value, not the copy from showing, so an edit already
    // applied in this session stays.
    txt_SaturationLevel->OnReset = [this](TZQEdit*) {
        txt_SaturationLevel->setText(Text(GeneralNumberText(values().saturationLevel)));
    };
    txt_SaturationCount->OnChange = [this](TZQEdit*) { txt_SaturationCountChange(); };
    txt_SaturationCount->OnReset = [this](TZQEdit*) {
        txt_SaturationCount->setText(QString::number(values().saturationCount));
    };
    // The activated signal comes only from a user's choice, so setting the index in showEvent
    // stores nothing.
    connect(cbo_SamplingDensity, &QComboBox::activated, this, [this](int index) {
        MapOptionValues v = values();
        v.samplingDensityIndex = index;
        apply(v);
    });
    txt_smoothingThreshold->installEventFilter(this);
    connect(cmd_Ok, &QPushButton::clicked, this, &Tfrm_MapOptions::accept);
    connect(cmd_Cancel, &QPushButton::clicked, this, &Tfrm_MapOptions::reject);
}

// Default values stand in when the library holds no options, so callers always get a full set to
// modify.
MapOptionValues Tfrm_MapOptions::values() const {
    return library_.options().value_or(MapOptionValues{});
}

void Tfrm_MapOptions::apply(const MapOptionValues& v) {
    library_.setOptions(v);
}

// The copy must be taken before any edit, since both accept and reject depend on it.
void Tfrm_MapOptions::showEvent(QShowEvent* event) {
    shown_ = values();
    txt_SaturationLevel->setText(Text(GeneralNumberText(shown_.saturationLevel)));
    txt_SaturationCount->setText(QString::number(shown_.saturationCount));
    showThreshold();
    cbo_SamplingDensity->setCurrentIndex(shown_.samplingDensityIndex);
    QDialog::showEvent(event);
}

void Tfrm_MapOptions::showThreshold() {
    txt_smoothingThreshold->setText(QString::number(values().smoothingThreshold) + "%");
}

// Text that does not parse leaves the options untouched, and the box goes back to the stored
// level.
void Tfrm_MapOptions::txt_SaturationLevelChange() {
    MapOptionValues v = values();
    if (const auto level = ParseTypedNumber(txt_SaturationLevel->text().toStdString())) {
        v.saturationLevel = *level;
        apply(v);
    } else {
        txt_SaturationLevel->setText(Text(GeneralNumberText(v.saturationLevel)));
    }
}

void Tfrm_MapOptions::txt_SaturationCountChange() {
    MapOptionValues v = values();
    const auto count = ParseTypedNumber(txt_SaturationCount->text().toStdString());
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined; a NaN fails the test too. The fraction is dropped towards zero: 12.9 gives 12 and
    // -3.7 gives -3.
    if (count && std::fabs(*count) < 2147483648.0) {
        v.saturationCount = static_cast<int>(std::trunc(*count));
        apply(v);
    }
    // Runs on both paths, so the box shows the count really held: 12 after typing 12.9, or the old
    // count after rejected text.
    txt_SaturationCount->setText(QString::number(values().saturationCount));
}

// The current threshold goes in as the second argument, and the box is then rewritten from the
// stored result with its "%" sign. Leaving the box after Enter runs this again on that rewritten
// text.
void Tfrm_MapOptions::txt_smoothingThresholdDone() {
    MapOptionValues v = values();
    v.smoothingThreshold = SmoothingThresholdFromText(txt_smoothingThreshold->text().toStdString(),
                                                      v.smoothingThreshold);
    apply(v);
    showThreshold();
}

bool Tfrm_MapOptions::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txt_smoothingThreshold) {
        if (event->type() == QEvent::FocusOut)
            txt_smoothingThresholdDone();
        // The value is taken on key release, while the matching press is swallowed below so that
        // QDialog never sees it and cannot click its default button.
        if (event->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                txt_smoothingThresholdDone();
        }
        // Enter finishes the threshold; it does not close the form.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Edits are already in force by now; this only decides whether they are saved.
void Tfrm_MapOptions::accept() {
    if (values() != shown_)
        library_.saveOptions();
    QDialog::accept();
}

// Restores all four options at once, including those confirmed while the form was open, and saves
// nothing. Qt also routes Escape and the close button here.
void Tfrm_MapOptions::reject() {
    apply(shown_);
    txt_SaturationLevel->HideConfirmationBtns();
    txt_SaturationCount->HideConfirmationBtns();
    QDialog::reject();
}
