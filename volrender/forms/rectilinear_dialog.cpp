/*
 * Edits the section box in the viewer's VolumeSource through six sliders. Bounds returns pointers
 * to the six limits in slider order, so slider i belongs to axis i / 2, with even numbers low and
 * odd ones high. showSection copies the limits into the sliders; sliderMoved writes a change back
 * and repaints the view.
 */
#include "rectilinear_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "tsn_frame.h"
#include "viewer3d/view_options.h"

namespace volrender {
namespace {

// Low and high bound of each axis, in slider order.
std::array<std::int32_t*, 6> Bounds(VolumeSource& vs) {
    return {&vs.sectionX0, &vs.sectionX1, &vs.sectionY0,
            &vs.sectionY1, &vs.sectionZ0, &vs.sectionZ1};
}

} // namespace

RectilinearDialog::RectilinearDialog(TsnFrame* frame, Viewer3DBlock* block)
    : QDialog(frame, Qt::Dialog), frame_(frame), block_(block) {
    setWindowTitle("Rectilinear Section");
    setModal(false);
    auto* grid = new QGridLayout(this);
    const char* labels[6] = {"X low", "X high", "Y low", "Y high", "Z low", "Z high"};
    for (int i = 0; i < 6; ++i) {
        sliders_[std::size_t(i)] = new QSlider(Qt::Horizontal, this);
        sliders_[std::size_t(i)]->setObjectName(QString::number(1022 + i));
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(sliders_[std::size_t(i)], i, 1);
        connect(sliders_[std::size_t(i)], &QSlider::valueChanged, this,
                [this, i](int p) { sliderMoved(i, p); });
    }
    render_ = new QPushButton("Render", this);
    render_->setObjectName("1");
    render_->setDefault(true);
    grid->addWidget(render_, 6, 1);
    connect(render_, &QPushButton::clicked, this, [this] {
        // The choice depends on the block's task at the moment of the click, not on the button's
        // text, so a stale label cannot start a second task.
        if (block_->task != kTaskIdle)
            frame_->WindowMessage(WM_COMMAND, kCommandStop, 0);
        else
            frame_->StartTask(kTaskRender);
    });
}

void RectilinearDialog::showSection() {
    VolumeSource& vs = block_->viewer.vs;
    const int sizes[3] = {vs.width, vs.height, vs.depth};
    const auto bounds = Bounds(vs);
    // setRange and setValue emit valueChanged; without the flag, sliderMoved would write
    // half-filled positions back into the section box.
    filling_ = true;
    for (std::size_t i = 0; i < 6; ++i) {
        sliders_[i]->setRange(0, std::max(0, sizes[i / 2] - 1));
        sliders_[i]->setValue(*bounds[i]);
    }
    filling_ = false;
    show();
}

void RectilinearDialog::enableTaskControls(bool enable) {
    for (QSlider* s : sliders_)
        s->setEnabled(enable);
    render_->setText(enable ? "Render" : "Stop");
}

void RectilinearDialog::sliderMoved(int index, int position) {
    if (filling_)
        return;
    const auto bounds = Bounds(block_->viewer.vs);
    // Finds the pair that the slider belongs to: index 3 gives 3 / 2 * 2 = 2, so low is element 2
    // and high is element 3.
    std::int32_t& low = *bounds[std::size_t(index / 2 * 2)];
    std::int32_t& high = *bounds[std::size_t(index / 2 * 2 + 1)];
    if (index % 2 == 0)
        SetSectionLow(low, high, position);
    else
        SetSectionHigh(low, high, position);
    // Both sliders are reset from the stored bounds, which may differ from the position asked for.
    // The flag stops these calls from re-entering sliderMoved.
    filling_ = true;
    sliders_[std::size_t(index / 2 * 2)]->setValue(low);
    sliders_[std::size_t(index / 2 * 2 + 1)]->setValue(high);
    filling_ = false;
    if (frame_->view() != nullptr)
        frame_->view()->repaint();
}

} // namespace volrender
