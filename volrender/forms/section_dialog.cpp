/*
 * Lets the user narrow the orthogonal viewer's box with three pairs of sliders. A drag goes
 * through TrackbarMoved, which changes the box in the viewer, sets all six sliders from it and
 * repaints the view. The box itself lives in the viewer, and the dialog keeps no copy.
 */
#include "section_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "ortho/ortho_options.h"
#include "ortho_frame.h"

namespace volrender {
namespace {

QSlider* SectionBar(const QWidget* dialog, int index) {
    for (QSlider* bar : dialog->findChildren<QSlider*>())
        if (bar->property("controlId").toInt() == kSectionTrackbarIds[index])
            return bar;
    return nullptr;
}

} // namespace

SectionDialog::SectionDialog(OrtFrame* frame) : QDialog(frame, Qt::Tool), frame_(frame) {
    setProperty("controlId", 106);
    setWindowTitle("Rectilinear Section");
    auto* column = new QVBoxLayout(this);
    const char* groups[] = {"X:", "Y:", "Z:"};
    for (int axis = 0; axis < 3; ++axis) {
        auto* group = new QGroupBox(groups[axis], this);
        auto* rows = new QVBoxLayout(group);
        for (int k = 0; k < 2; ++k) {
            // Low bounds get even indices and high bounds odd ones: the upper Y slider is 1 * 2 +
            // 1 = 3, which has id 1023.
            const int index = axis * 2 + k;
            auto* bar = new QSlider(Qt::Horizontal, group);
            bar->setProperty("controlId", kSectionTrackbarIds[index]);
            bar->setRange(0, 255);
            // Set before the connect below, so building the dialog does not move the viewer's box.
            bar->setValue(k == 0 ? 0 : 255);
            rows->addWidget(bar);
            connect(bar, &QSlider::valueChanged, this,
                    [this, index](int p) { TrackbarMoved(index, p); });
        }
        column->addWidget(group);
    }
    auto* close = new QPushButton("Close", this);
    close->setProperty("controlId", 2);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    column->addWidget(close);
}

void SectionDialog::ShowSection() {
    ShowTrackbars();
    show();
    raise();
    activateWindow();
}

void SectionDialog::ShowTrackbars() {
    const SectionTrackbars& t = frame_->viewer().section;
    for (int i = 0; i < 6; ++i) {
        QSlider* bar = SectionBar(this, i);
        // Without the blocker setValue would emit valueChanged and lead back into TrackbarMoved
        // while the sliders are still being set.
        const QSignalBlocker quiet(bar);
        bar->setValue(t[std::size_t(i)]);
    }
}

void SectionDialog::TrackbarMoved(int index, int position) {
    OrthoViewer& v = frame_->viewer();
    MoveSectionTrackbar(v.section, index, position, v.geo);
    ShowTrackbars();
    if (frame_->view() != nullptr)
        frame_->view()->viewport()->repaint();
}

} // namespace volrender
